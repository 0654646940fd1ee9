// The one libnfc device a reader library drives, owned by a worker thread.
//
// Every libnfc call runs on the worker; a caller hands it a task and waits at
// most the call budget. A task that overruns is aborted (nfc_abort_command)
// and the caller gets DEVICE_TIMEOUT at once; a task that fails at the device
// level (I/O error, timeout) makes the worker close the device, and the next
// task opens it again. So no caller ever waits on a silent or vanished
// device for longer than the budget.
//
// Tasks write their results into the job's own buffer, never into the
// caller's memory: a task may outlive its caller's wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reader_library.h"

struct nfc_context;
struct nfc_device;

namespace nfc_reader {

struct TaskResult {
    ReaderStatus status;
    std::vector<uint8_t> bytes;
};

class DeviceLink {
public:
    using Task = std::function<ReaderStatus(nfc_device& device, std::vector<uint8_t>& out)>;
    // Runs on the worker right after each successful open, before the task.
    using OpenedHook = std::function<ReaderStatus(nfc_device& device)>;

    // connstring empty: libnfc's default device.
    DeviceLink(std::string connstring, std::chrono::milliseconds budget, OpenedHook onOpened);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Opens the device when it is closed, then runs the task; returns within
    // the budget.
    TaskResult Run(Task task);

private:
    void WorkerLoop();
    ReaderStatus OpenIfClosed();  // on the worker
    void CloseDevice();           // on the worker
    void Complain(const std::string& message);

    const std::string connstring_;
    const std::chrono::milliseconds budget_;
    OpenedHook onOpened_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Task pending_;
    bool hasJob_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t lastJob_ = 0;
    uint64_t doneJob_ = 0;
    uint64_t abandonedJob_ = 0;
    TaskResult result_{0, {}};
    nfc_device* device_ = nullptr;  // written by the worker under mutex_; aborted by callers
    std::string lastComplaint_;

    nfc_context* context_ = nullptr;  // worker only
    std::thread worker_;
};

}  // namespace nfc_reader
