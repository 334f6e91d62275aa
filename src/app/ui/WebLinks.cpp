// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WebLinks.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "ui/BuildSettings.h"

namespace qb {

// Builds the program's web addresses and passes them to the desktop. The functions ending in
// Address work on the host and account they are given, while DonationPage, HelpPage and HomePage
// supply those from the build's settings. OpenWebPage takes any finished address.
std::string DonationPageAddress(std::string_view paymentHost, std::string_view account) {
    std::string address = "https://";
    address += paymentHost;
    address += "/xclick/business=";
    for (const char c : account) {
        // Only "@" is escaped, so "a@b" becomes "a%40b"; every other character of the account goes
        // into the address as it is.
        if (c == '@') {
            address += "%40";
        } else {
            address += c;
        }
    }
    address += "&no_note=1&tax=0&currency_code=USD&item_name=Donation-for-Quillbridge";
    return address;
}

std::string HelpPageAddress(std::string_view makerHost) {
    return "http://" + std::string(makerHost) + "/development/";
}

std::string HomePageAddress(std::string_view makerHost) { return "http://" + std::string(makerHost); }

std::string DonationPage() { return DonationPageAddress(settings::kPaymentHost, settings::kDonationAccount); }
std::string HelpPage() { return HelpPageAddress(settings::kMakerHost); }
std::string HomePage() { return HomePageAddress(settings::kMakerHost); }

bool OpenWebPage(const std::string& address) {
    // An empty address never reaches the desktop.
    if (address.empty()) return false;
    // On Linux Qt hands the address to xdg-open and does not wait for it.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}

}  // namespace qb
