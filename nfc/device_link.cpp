// SPDX-License-Identifier: Apache-2.0
#include "nfc/device_link.h"

#include <nfc/nfc.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "nfc/libnfc_status.h"
#include "reader/reader_status.h"

namespace nfc_reader {

namespace {

using Clock = std::chrono::steady_clock;

// How often the watchdog looks at a running task.
constexpr std::chrono::milliseconds kWatchPeriod{20};

}  // namespace

DeviceLink::DeviceLink(std::string connstring, std::chrono::milliseconds budget, OpenedHook onOpened,
                       PortGuardOpener guardPort, bool watched)
    : connstring_(std::move(connstring)), budget_(budget), onOpened_(std::move(onOpened)),
      guardPort_(std::move(guardPort)), watched_(watched) {
    if (watched_) {
        watchdog_ = std::thread([this] { WatchdogLoop(); });
    }
}

DeviceLink::~DeviceLink() {
    if (!watched_) {
        if (device_ != nullptr) {
            Close(device_);
        }
        if (context_ != nullptr) {
            nfc_exit(context_);
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    watchdog_.join();  // it closes the device and leaves libnfc
}

ReaderStatus DeviceLink::Run(Clock::time_point started, Task task) {
    if (!watched_) {
        // Nothing here can block: the device is opened, used and closed in turn.
        if (device_ == nullptr) {
            if (const ReaderStatus status = Open(device_); status != BRISKOLT_OK) {
                return status;
            }
        }
        const ReaderStatus status = task(*device_);
        if (ClosesDevice(status)) {
            Close(std::exchange(device_, nullptr));
        }
        return status;
    }
    const auto deadline = started + budget_;
    std::unique_lock call(callMutex_, std::try_to_lock);
    if (!call.owns_lock() && !call.try_lock_until(deadline)) {
        return BRISKOLT_DEVICE_TIMEOUT;
    }
    nfc_device* device = nullptr;
    {
        std::unique_lock lock(mutex_);
        // A device being closed or opened for an earlier call.
        if (!changed_.wait_until(lock, deadline, [this] { return toClose_ == nullptr && !opening_; })) {
            return BRISKOLT_DEVICE_TIMEOUT;
        }
        if (device_ == nullptr) {
            openWanted_ = true;
            opening_ = true;
            changed_.notify_all();
            // An open that ends late still keeps its device for the next call.
            if (!changed_.wait_until(lock, deadline, [this] { return !opening_; })) {
                return BRISKOLT_DEVICE_TIMEOUT;
            }
            if (device_ == nullptr) {
                return openStatus_;
            }
        }
        device = device_;
        inUse_ = device;
        deadline_ = deadline;
    }
    const ReaderStatus status = task(*device);
    std::lock_guard lock(mutex_);
    inUse_ = nullptr;
    if (ClosesDevice(status)) {
        // Closing a silent device waits on it: the watchdog does that.
        toClose_ = device_;
        device_ = nullptr;
        changed_.notify_all();
    }
    return status;
}

void DeviceLink::WatchdogLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Work asked for before this thread waited is not missed.
        changed_.wait_for(lock, kWatchPeriod,
                          [this] { return stopping_ || openWanted_ || toClose_ != nullptr; });
        if (inUse_ != nullptr && Clock::now() > deadline_) {
            // Repeated each period: an abort that falls between two of
            // libnfc's reads is lost.
            nfc_abort_command(inUse_);
        }
        if (nfc_device* closing = toClose_) {
            lock.unlock();
            Close(closing);
            lock.lock();
            toClose_ = nullptr;
            changed_.notify_all();
        }
        if (openWanted_) {
            openWanted_ = false;
            lock.unlock();
            nfc_device* opened = nullptr;
            const ReaderStatus status = Open(opened);
            lock.lock();
            device_ = opened;
            openStatus_ = status;
            opening_ = false;
            changed_.notify_all();
        }
    }
    nfc_device* device = device_;
    device_ = nullptr;
    lock.unlock();
    if (device != nullptr) {
        Close(device);
    }
    if (context_ != nullptr) {
        nfc_exit(context_);
    }
}

ReaderStatus DeviceLink::Open(nfc_device*& opened) {
    if (context_ == nullptr) {
        nfc_init(&context_);
        if (context_ == nullptr) {
            Complain("libnfc could not be initialised");
            return BRISKOLT_DEVICE_UNAVAILABLE;
        }
    }
    const std::string shown = connstring_.empty() ? "libnfc's default device" : "'" + connstring_ + "'";
    std::string why;
    const std::string connstring = GuardedConnstring(why);
    nfc_device* device = connstring.empty() ? nullptr : nfc_open(context_, connstring.c_str());
    if (device == nullptr) {
        guard_.reset();
        Complain("cannot open " + shown + (why.empty() ? "" : ": " + why) +
                 " (set BRISKOLT_NFC_DEVICE to a connection string that nfc-scan-device lists)");
        return BRISKOLT_DEVICE_UNAVAILABLE;
    }
    // libnfc opens a chip whose firmware version it could not read (its
    // answer garbled, or not a PN53x's) and never makes that chip's list of
    // modulations; a call that reads the list (the chip's description, for
    // one) then dereferences a null pointer.
    const nfc_modulation_type* modulations = nullptr;
    if (nfc_device_get_supported_modulation(device, N_INITIATOR, &modulations) < 0 || modulations == nullptr) {
        Complain(shown + " does not answer as a PN53x (no firmware version)");
        Close(device);
        return BRISKOLT_DEVICE_UNAVAILABLE;
    }
    if (const int res = nfc_initiator_init(device); res < 0) {
        Complain("cannot make " + shown + " a reader: " + nfc_strerror(device));
        Close(device);
        return DeviceFailure(res) == BRISKOLT_CHIP_ERROR ? BRISKOLT_DEVICE_UNAVAILABLE : DeviceFailure(res);
    }
    if (const ReaderStatus s = onOpened_(*device); s != BRISKOLT_OK) {
        Close(device);
        return s;
    }
    lastComplaint_.clear();
    opened = device;
    return BRISKOLT_OK;
}

std::string DeviceLink::GuardedConnstring(std::string& why) {
    std::string connstring = connstring_;
    if (connstring.empty()) {
        nfc_connstring found[1];
        if (nfc_list_devices(context_, found, 1) != 1) {
            return "";
        }
        connstring = found[0];
    }
    const std::string driver = "pn532_uart:";
    if (connstring.rfind(driver, 0) != 0) {
        if (!toldUnguarded_) {
            std::fprintf(stderr, "briskolt nfc: '%s' is not a PN532 on a serial line: its answers reach libnfc unchecked\n",
                         connstring.c_str());
            toldUnguarded_ = true;
        }
        return connstring;
    }
    // pn532_uart:PORT[:BAUD], as libnfc reads it.
    const std::string rest = connstring.substr(driver.size());
    const size_t colon = rest.find(':');
    const std::string port = rest.substr(0, colon);
    const int baud = colon == std::string::npos ? 115200 : std::atoi(rest.c_str() + colon + 1);
    guard_ = guardPort_(port, baud, why);
    if (guard_ == nullptr) {
        return "";
    }
    return driver + guard_->HostPort() + ":" + std::to_string(baud > 0 ? baud : 115200);
}

void DeviceLink::Close(nfc_device* device) {
    nfc_close(device);
    guard_.reset();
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
