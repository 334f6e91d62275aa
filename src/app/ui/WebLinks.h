// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The donation page: "https://" host "/xclick/business=" account (its "@"
// as "%40") and the fixed pairs, which follow the path without a "?".
std::string DonationPageAddress(std::string_view paymentHost, std::string_view account);
// "http://" host "/development/".
std::string HelpPageAddress(std::string_view makerHost);
// "http://" host, nothing after it.
std::string HomePageAddress(std::string_view makerHost);

// The three addresses with the build's settings.
std::string DonationPage();
std::string HelpPage();
std::string HomePage();

// Hands the UTF-8 address to the desktop, which opens it in the user's web
// browser; returns at once. False for an empty address or when the desktop
// refused it.
bool OpenWebPage(const std::string& address);

}  // namespace qb
