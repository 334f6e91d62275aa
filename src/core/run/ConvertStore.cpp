// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ConvertStore.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "files/FileLayer.h"
#include "files/PathNames.h"
#include "output/WriteEml.h"
#include "common/Error.h"

namespace qb {
namespace {

// The run's two guarded steps (opening a mailbox file, reading a message)
// turn every error into the text of an error line.
template <typename Step>
std::optional<std::string> GuardedStep(Step&& step) {
    try {
        step();
        return std::nullopt;
    } catch (const Error& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return std::string("Out of memory");
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

std::int32_t Low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::string CounterText(std::int32_t done, std::int32_t total) {
    return std::to_string(done) + "/" + std::to_string(total);
}

// Marks the run as going for as long as it lives.
class RunningFlag {
public:
    explicit RunningFlag(RunState& state) : state_(state) { state_.Running = true; }
    ~RunningFlag() { state_.Running = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    RunState& state_;
};

// Closes the version query and the connection however the run ends; End
// does it on the normal path, where a failure still counts.
class StoreSession {
public:
    explicit StoreSession(StoreComponents& store) : store_(store) {}
    ~StoreSession() {
        if (ended_) return;
        store_.qryCommonData.Close();
        store_.sqlIncrMDB.Release();
    }
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    void End() {
        store_.qryCommonData.Close();
        store_.sqlIncrMDB.Disconnect();
        ended_ = true;
    }

private:
    StoreComponents& store_;
    bool ended_ = false;
};

class Run {
public:
    Run(RunView& view, StoreComponents& store, RunState& state, std::chrono::milliseconds pause)
        : view_(view), store_(store), state_(state), pause_(pause), session_(store), writer_(state) {}

    void Execute() {
        Start();
        while (!headers().PastLast() && ConvertRow()) {
        }
        mailboxFile_.reset();
        session_.End();
        if (state_.StopRequested) view_.ShowNotice("Processed has been stopped");
    }

private:
    StoreQuery& headers() { return store_.qryHeaders; }

    void Start() {
        store_.sqlIncrMDB.Connect(state_.IncDir + "Containers.db");
        store_.qryCommonData.Open();
        view_.ShowVersion(store_.qryCommonData.ReadText("CommonValue"));
        headers().Open();
        total_ = headers().RowCount();
        view_.ShowProgress(0, total_, CounterText(0, total_));
    }

    // One row of the headers query; false when the run must end.
    bool ConvertRow() {
        if (state_.StopRequested) return false;
        LookUpContainer();
        if (!mailboxName_.empty() && EnterMailbox() && mailboxFile_) {
            if (!ConvertMessage()) return false;
        }
        headers().Next();
        return true;
    }

    void LookUpContainer() {
        const std::string containerId = headers().ReadText("ContainerID");
        if (containerId == currentContainerId_) return;
        currentContainerId_ = containerId;
        StoreQuery& containers = store_.qryContainers;
        containers.Close();
        containers.SetParamText("C_ID", containerId);
        containers.Open();
        mailboxName_ = containers.ReadText("FileName");
        containers.Close();
    }

    // Opens the mailbox file when the mailbox changes; false when it cannot.
    // After a failure the mailbox stays current with no file open, and its
    // later rows are passed over without further lines.
    bool EnterMailbox() {
        if (mailboxName_ == currentMailbox_) return true;
        currentMailbox_ = mailboxName_;
        messageNumber_ = 1;
        mailboxFile_.reset();
        if (!IsSafePathComponent(currentMailbox_)) {
            view_.AddErrorLine("Mailbox name \"" + currentMailbox_ +
                               "\" is not a plain folder name; its messages are skipped");
            return false;
        }
        const std::string path = state_.IncDir + currentMailbox_ + ".imm";
        if (auto failure = GuardedStep([&] { mailboxFile_.emplace(path); })) {
            view_.AddErrorLine(*failure);
            return false;
        }
        view_.ShowMailbox(currentMailbox_);
        return true;
    }

    // Reads and writes the current row's message; false when its position
    // cannot be reached, which ends the run.
    bool ConvertMessage() {
        const std::int32_t position = headers().ReadInteger("MsgPos");
        const std::int32_t size = headers().ReadInteger("LightMsgSize");
        const std::string subject = headers().ReadText("Subject");
        view_.ShowSubject(subject);

        InputFile& file = *mailboxFile_;
        const std::int32_t positionBefore = Low32(file.Position());
        if (file.Position() != position) {
            if (const int code = file.SetPosition(position); code != 0) {
                view_.ShowErrorNotice(PositionNotice(code, positionBefore));
                return false;
            }
        }

        std::unique_ptr<char[]> buffer;
        if (auto failure = GuardedStep([&] { buffer = ReadMessage(file, size); })) {
            view_.AddErrorLine("Error with Message :" + subject + ", in Mailbox : " + currentMailbox_ +
                               ", Error : " + *failure);
            return true;
        }
        writer_.WriteEml(std::string_view(buffer.get(), static_cast<std::size_t>(size)), messageNumber_,
                         currentMailbox_);
        buffer.reset();
        ++messageNumber_;
        ++done_;
        view_.ShowProgress(done_, total_, CounterText(done_, total_));
        view_.PumpEvents();
        if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
        return true;
    }

    // A size that the file cannot hold from here fails before anything is
    // allocated, so that a damaged row does not ask for gigabytes.
    static std::unique_ptr<char[]> ReadMessage(InputFile& file, std::int32_t size) {
        if (size < 0) throw Error("Range check error");
        const std::int64_t left = file.Size() - file.Position();
        if (size > 0 && size > left) throw Error("Stream read error");
        auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        file.ReadExact(buffer.get(), static_cast<std::size_t>(size));
        return buffer;
    }

    std::string PositionNotice(int errorCode, std::int32_t positionBefore) const {
        const InputFile& file = *mailboxFile_;
        return "Error reading input File : " + currentMailbox_ + ", FileSize : " + std::to_string(file.Size()) +
               ", FilePos : " + std::to_string(file.Position()) + ", LastErrorcode : " +
               std::to_string(errorCode) + ", Before Read Pos : " + std::to_string(positionBefore);
    }

    RunView& view_;
    StoreComponents& store_;
    RunState& state_;
    const std::chrono::milliseconds pause_;
    StoreSession session_;  // declared before the mailbox file, which is closed first
    EmlWriter writer_;

    std::string currentContainerId_;
    std::string mailboxName_;
    std::string currentMailbox_;
    std::optional<InputFile> mailboxFile_;
    std::int32_t messageNumber_ = 1;
    std::int32_t done_ = 0;
    std::int32_t total_ = 0;
};

}  // namespace

void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& store, RunState& state, std::chrono::milliseconds pause) {
    if (state.Running) return;
    // An empty text would put the database at the root of the file system.
    if (storeDirectory.empty()) return view.ShowErrorNotice("Incredimail Message Store Dir is empty");
    if (outputDirectory.empty()) return view.ShowErrorNotice("Output Directory is empty");

    RunningFlag running(state);
    state.StopRequested = false;
    state.IncDir = WithTrailingSeparator(storeDirectory);
    state.OutputDir = WithTrailingSeparator(outputDirectory);
    Run(view, store, state, pause).Execute();
}

}  // namespace qb
