// SPDX-License-Identifier: Apache-2.0
// The one libnfc device a reader library drives, and the bound on every
// call to it.
//
// A task runs on its caller's thread, so an exchange costs what libnfc
// costs. A watchdog thread aborts a task (nfc_abort_command) that overruns
// the call budget, and the same thread opens and closes the device, which
// can take over a second on a silent device: a caller waits for that at
// most until its budget is spent, then has DEVICE_TIMEOUT. A task that fails
// at the device level (I/O error, timeout, abort) hands the device over to
// be closed; the next call opens it again.
//
// A PN532 on a serial line (libnfc's pn532_uart driver) is opened through
// an answer guard (nfc/answer_guard.h): libnfc sees only answers it reads
// safely. Other drivers reach their device themselves (USB), unguarded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "nfc/answer_guard.h"
#include "reader/reader_library.h"

struct nfc_context;
struct nfc_device;

namespace nfc_reader {

// A task run at once on the caller's thread, held by reference: no copy and
// no allocation on every exchange (it never outlives the call).
class TaskRef {
public:
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, TaskRef>)
    TaskRef(F&& task)  // NOLINT: made from any lambda in place
        : object_(const_cast<void*>(static_cast<const void*>(&task))),
          call_([](void* object, nfc_device& device) -> ReaderStatus {
              return (*static_cast<std::remove_reference_t<F>*>(object))(device);
          }) {}

    ReaderStatus operator()(nfc_device& device) const { return call_(object_, device); }

private:
    void* object_;
    ReaderStatus (*call_)(void*, nfc_device&);
};

class DeviceLink {
public:
    using Task = TaskRef;
    // Runs on the watchdog thread right after each successful open; the
    // caller that asked for the device waits for it.
    using OpenedHook = std::function<ReaderStatus(nfc_device& device)>;

    // connstring empty: libnfc's default device. A pn532_uart device's line
    // is guarded by guardPort: it reaches libnfc through an answer guard.
    // watched false: no watchdog thread, everything on the caller's thread,
    // for a device that cannot keep a call waiting (the fuzzer's chip in the
    // process, whose silence is a timeout at once).
    DeviceLink(std::string connstring, std::chrono::milliseconds budget, OpenedHook onOpened,
               PortGuardOpener guardPort = GuardSerialPort, bool watched = true);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Opens the device when it is closed, then runs the task; returns within
    // the budget from started, when the call began (and the watchdog's
    // period). One call at a time.
    ReaderStatus Run(std::chrono::steady_clock::time_point started, Task task);

private:
    void WatchdogLoop();
    ReaderStatus Open(nfc_device*& device);  // on the watchdog thread
    // The connection string libnfc opens: a pn532_uart device's through a
    // new answer guard. Empty when the device cannot be reached (why, when
    // the guard could not open its port).
    std::string GuardedConnstring(std::string& why);
    void Close(nfc_device* device);          // on the watchdog thread
    void Complain(const std::string& message);

    const std::string connstring_;
    const std::chrono::milliseconds budget_;
    OpenedHook onOpened_;
    PortGuardOpener guardPort_;
    const bool watched_;

    std::timed_mutex callMutex_;  // one call at a time

    std::mutex mutex_;
    std::condition_variable changed_;
    nfc_device* device_ = nullptr;  // open and idle, or in use by the current call
    nfc_device* inUse_ = nullptr;   // the device a task runs on, for the watchdog
    std::chrono::steady_clock::time_point deadline_;  // of the task running on inUse_
    bool openWanted_ = false;
    bool opening_ = false;
    ReaderStatus openStatus_ = 0;
    nfc_device* toClose_ = nullptr;
    bool stopping_ = false;

    // The watchdog thread's only (the caller's, unwatched):
    nfc_context* context_ = nullptr;
    std::string lastComplaint_;
    std::unique_ptr<GuardedPort> guard_;  // the open device's, if it has one
    bool toldUnguarded_ = false;
    std::thread watchdog_;
};

}  // namespace nfc_reader
