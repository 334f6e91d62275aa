// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/StoreLayout.h"
#include "output/Destination.h"
#include "output/FileOutput.h"
#include "verify/DestinationReader.h"
#include "verify/DigestFormat.h"

namespace qb {

class FileSystem;

// How the files of `format` give a message back.
ReadBack ReadBackOf(FileFormat format);

// The reader of files of `format` under `outputDirectory` (which ends with
// the directory separator), reading on `jobs` threads.
std::unique_ptr<DestinationReader> MakeFileReader(FileFormat format, const std::string& outputDirectory,
                                                  FileSystem& files, int jobs);

// A destination that writes nothing and tells of every message of `store`
// its digest in the form `form` (DigestFormat), on `jobs` worker threads.
std::unique_ptr<Destination> MakeDigestDestination(ReadBack form, const StoreLayout& store, FileSystem& files,
                                                   int jobs);

// The format of what this program wrote into `directory`: the one its
// conversion record names, when the record names one file format for all
// its conversions; else told by the names in it: "<mailbox>.mbox" files,
// Maildir folders (with cur/), or folders of "<number>.eml" files, in that
// order. Nothing when none is there.
std::optional<FileFormat> FileFormatFound(const std::string& directory, FileSystem& files);

}  // namespace qb
