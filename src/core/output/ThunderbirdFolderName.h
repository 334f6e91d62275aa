// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/FileLayer.h"

namespace qb {

// The name of a folder's file (or Maildir) that Thunderbird takes as the
// folder's name as it stands, for a mailbox's name: the name itself where
// Thunderbird keeps it so, else the nearest name it keeps. Thunderbird
// (measured with version 153) looks for a folder whose name it cannot keep
// under a hashed file name, so that a file of that name would show as an
// empty folder, and passes over some files altogether. So:
// - a control character, / \ : * ? " < > | ; # and a "%" before two hex
//   digits (which Thunderbird would decode) become "_", as do the bytes of
//   anything that is no UTF-8;
// - a "." at the start, and a ".", "~" or blank at the end, become "_";
// - the name is cut to 55 UTF-16 code units;
// - a name of Thunderbird's own files (rules.dat, filterlog.html, ...) or
//   ending as they do (.msf, .sbd, .snm, .toc, .mozmsgs) gets "_" after it.
std::string ThunderbirdFolderName(std::string_view mailbox);

// `name` with " <number>" after it, cut so that the whole stays within
// Thunderbird's 55 code units: the second folder of one name.
std::string NumberedFolderName(std::string_view name, int number);

// Whether Thunderbird takes the two names for one folder: it compares them
// without regard to the case of the letters A to Z.
bool SameFolderName(std::string_view a, std::string_view b);

// Whether a folder of that name is in a directory of Thunderbird's whose
// entries these are: its file or Maildir, its subfolders' "<name>.sbd" or
// its index "<name>.msf", by Thunderbird's comparison.
bool FolderNameTaken(const std::vector<DirectoryEntry>& entries, std::string_view name);

}  // namespace qb
