#include "device_link.h"

#include <nfc/nfc.h>

#include <cstdio>
#include <cstring>

#include "libnfc_status.h"
#include "reader_status.h"

namespace nfc_reader {

DeviceLink::DeviceLink(std::string connstring, std::chrono::milliseconds budget, OpenedHook onOpened)
    : connstring_(std::move(connstring)), budget_(budget), onOpened_(std::move(onOpened)) {
    worker_ = std::thread([this] { WorkerLoop(); });
}

DeviceLink::~DeviceLink() {
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        // A task blocked on a silent device is aborted until it gives up.
        while (busy_) {
            if (device_ != nullptr) {
                nfc_abort_command(device_);
            }
            changed_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    worker_.join();
}

TaskResult DeviceLink::Run(Task task) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + budget_;
    // The previous task may still run (abandoned by its caller, or closing the device).
    if (!changed_.wait_until(lock, deadline, [this] { return !busy_ && !hasJob_; })) {
        if (device_ != nullptr) {
            nfc_abort_command(device_);
        }
        return {BRISKOLT_DEVICE_TIMEOUT, {}};
    }
    const uint64_t job = ++lastJob_;
    pending_ = std::move(task);
    hasJob_ = true;
    changed_.notify_all();
    if (!changed_.wait_until(lock, deadline, [&] { return doneJob_ >= job; })) {
        // A task given up on never runs later: its caller has its answer.
        abandonedJob_ = job;
        if (hasJob_) {
            hasJob_ = false;
            pending_ = nullptr;
        } else if (device_ != nullptr) {
            nfc_abort_command(device_);
        }
        return {BRISKOLT_DEVICE_TIMEOUT, {}};
    }
    return std::move(result_);
}

void DeviceLink::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || hasJob_; });
        if (stopping_) {
            break;
        }
        Task task = std::move(pending_);
        hasJob_ = false;
        busy_ = true;
        const uint64_t job = lastJob_;
        lock.unlock();

        TaskResult result{OpenIfClosed(), {}};
        lock.lock();
        const bool givenUp = abandonedJob_ == job;  // while the device was opening
        lock.unlock();
        if (result.status == BRISKOLT_OK && !givenUp) {
            result.status = task(*device_, result.bytes);
        }

        lock.lock();
        result_ = std::move(result);
        doneJob_ = job;
        const bool close = ClosesDevice(result_.status) || abandonedJob_ == job;
        changed_.notify_all();
        if (close) {
            // The caller already has its answer; closing a silent device takes a while.
            lock.unlock();
            CloseDevice();
            lock.lock();
        }
        busy_ = false;
        changed_.notify_all();
    }
    lock.unlock();
    CloseDevice();
    if (context_ != nullptr) {
        nfc_exit(context_);
        context_ = nullptr;
    }
}

ReaderStatus DeviceLink::OpenIfClosed() {
    if (device_ != nullptr) {
        return BRISKOLT_OK;
    }
    if (context_ == nullptr) {
        nfc_init(&context_);
        if (context_ == nullptr) {
            Complain("libnfc could not be initialised");
            return BRISKOLT_DEVICE_UNAVAILABLE;
        }
    }
    const std::string shown = connstring_.empty() ? "libnfc's default device" : "'" + connstring_ + "'";
    nfc_device* device = nfc_open(context_, connstring_.empty() ? nullptr : connstring_.c_str());
    if (device == nullptr) {
        Complain("cannot open " + shown +
                 " (set BRISKOLT_NFC_DEVICE to a connection string that nfc-scan-device lists)");
        return BRISKOLT_DEVICE_UNAVAILABLE;
    }
    if (const int res = nfc_initiator_init(device); res < 0) {
        Complain("cannot make " + shown + " a reader: " + nfc_strerror(device));
        nfc_close(device);
        return DeviceFailure(res) == BRISKOLT_CHIP_ERROR ? BRISKOLT_DEVICE_UNAVAILABLE : DeviceFailure(res);
    }
    if (const ReaderStatus s = onOpened_(*device); s != BRISKOLT_OK) {
        nfc_close(device);
        return s;
    }
    lastComplaint_.clear();
    std::lock_guard lock(mutex_);
    device_ = device;
    return BRISKOLT_OK;
}

void DeviceLink::CloseDevice() {
    nfc_device* device = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(device, device_);
    }
    if (device != nullptr) {
        nfc_close(device);
    }
}

// One line on stderr per new failure, so that a console retrying a missing
// device does not repeat it on every click.
void DeviceLink::Complain(const std::string& message) {
    if (message != lastComplaint_) {
        std::fprintf(stderr, "briskolt nfc: %s\n", message.c_str());
        lastComplaint_ = message;
    }
}

}  // namespace nfc_reader
