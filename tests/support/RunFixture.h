// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Error.h"
#include "convert/LineBreaks.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "output/FileConversion.h"
#include "support/OpenFiles.h"
#include "support/RecordingView.h"
#include "support/StoreDirs.h"

namespace qb::test {

// A conversion run over a store that the test builds, and the checks that
// every run must pass, the failing ones most of all: it reports what the run
// says, holds nothing open afterwards, and every message it counted is on
// disk whole.
class RunFixture : public testing::Test, protected StoreDirs {
protected:
    StoreComponents store;
    RunState state;
    RecordingView view;
    FileSystem files;  // the run's, for faults to be injected into
    FileOutput output;
    RunOptions options;

    // Runs the conversion; the text of the error that ended it, or "".
    std::string Convert() {
        descriptorsBefore_ = OpenDescriptorCount();
        try {
            options.pause = std::chrono::milliseconds(0);
            ConvertStore(StoreLayout(storeDir), outDir, view, store, state, output, files, options);
        } catch (const Error& error) {
            return error.message();
        }
        return "";
    }

    // The done count of the last progress report.
    int Done() const {
        const auto reports = view.Only("ShowProgress ");
        if (reports.empty()) return -1;
        std::string text = reports.back().substr(std::string("ShowProgress ").size());
        return std::stoi(text.substr(0, text.find(' ')));
    }

    // The connection, its queries and every file of the store are released.
    void ExpectReleased(bool databaseReadable = true) {
        EXPECT_FALSE(store.sqlIncrMDB.Connected());
        EXPECT_FALSE(store.SQLTransaction1.Active());
        EXPECT_FALSE(store.qryHeaders.Active());
        EXPECT_FALSE(store.qryCommonData.Active());
        EXPECT_FALSE(store.qryContainers.Active());
        if (descriptorsBefore_ >= 0) {
            EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_) << "a file is still open";
        }
        if (databaseReadable) {
            EXPECT_TRUE(DatabaseIsFree(builder.DatabasePath()));
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(storeDir, ignored)) {
            EXPECT_FALSE(HeldOpenByThisProcess(entry.path().string())) << entry.path();
        }
    }

    // The first Done() of `messages` are in `mailbox`'s folder whole, numbered
    // from 1.
    void ExpectCountedFilesComplete(const std::string& mailbox, const std::vector<std::string>& messages) {
        const int done = Done();
        ASSERT_GE(done, 0);
        ASSERT_LE(done, static_cast<int>(messages.size()));
        for (int k = 0; k < done; ++k) {
            const std::string path = outDir + "/" + mailbox + "/" + std::to_string(k + 1) + ".eml";
            ASSERT_TRUE(PathExists(path)) << path;
            EXPECT_EQ(ReadFile(path), WithCrLfLineEnds(messages[static_cast<std::size_t>(k)])) << path;
        }
    }

private:
    int descriptorsBefore_ = 0;
};

}  // namespace qb::test
