// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-genstore: writes a synthetic IncrediMail store for trying and
// measuring Quillbridge.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "StoreGenerator.h"

// Turns the command line into a store shape, has the generator write the store, and reports what
// came out. The options write straight into the fields of the shape, so an option that is not
// given leaves its default there. The figures that the generator returns go to the console and, on
// request, to a file.
int main(int argc, char** argv) {
    CLI::App app("Writes a synthetic IncrediMail message store.", "quillbridge-genstore");
    qb::bench::StoreShape shape;
    bool sample = false;
    std::string directory;
    app.add_flag("--sample", sample, "a small store of a dozen messages, for a first try");
    app.add_option("--messages", shape.messages, "number of messages");
    app.add_option("--mailboxes", shape.mailboxes, "number of mailboxes")->check(CLI::PositiveNumber);
    app.add_option("--seed", shape.seed, "seed of the random choices");
    app.add_option("--attachments", shape.attachmentShare, "share of messages with an attachment");
    app.add_option("--medium", shape.mediumShare, "share of messages of 16 KiB to 512 KiB");
    app.add_option("--large", shape.largeShare, "share of messages of one to four MiB");
    app.add_option("--gaps", shape.gapShare, "share of messages after a stretch of unused mailbox bytes");
    std::string figures;
    app.add_option(
        "--figures", figures,
        "also write the figures (messages, mailbox bytes, attachment bytes, largest message) to this file");
    app.add_option("DIRECTORY", directory, "the store directory to write")->required();
    // Returns from main on --help or a bad argument, so nothing has been created on disk by then.
    CLI11_PARSE(app, argc, argv);

    std::filesystem::create_directories(directory);
    // With --sample the shape is not passed on, so --messages, --seed and the other shape options
    // have no effect.
    const auto made =
        sample ? qb::bench::GenerateSampleStore(directory) : qb::bench::GenerateStore(directory, shape);
    if (!figures.empty()) {
        // One line of four bare numbers in a fixed order, for programs to read.
        std::ofstream(figures) << made.messages << ' ' << made.mailboxBytes << ' ' << made.attachmentBytes
                               << ' ' << made.largestMessage << '\n';
    }
    std::cout << made.messages << " messages, " << made.mailboxBytes << " mailbox bytes, "
              << made.attachmentBytes << " attachment bytes, largest message " << made.largestMessage
              << " bytes in " << directory << "\n";
    return 0;
}
