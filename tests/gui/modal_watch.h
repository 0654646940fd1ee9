// SPDX-License-Identifier: Apache-2.0
// Handles modal boxes and popup menus in GUI tests without sleeping: a
// zero-interval timer looks, on every turn of the event loop (the nested loop
// of the box included), for the awaited window and hands it to the test once.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

template <typename Window>
class ModalWatch {
public:
    // popup: watch the active popup (menus) instead of the active modal window.
    explicit ModalWatch(std::function<void(Window*)> handle, bool popup = false)
        : m_handle(std::move(handle)), m_popup(popup), m_timer(std::make_unique<QTimer>()) {
        m_timer->setInterval(0);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Look(); });
        m_timer->start();
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    int Seen() const { return m_seen; }

private:
    void Look() {
        QWidget* active = m_popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        auto* window = qobject_cast<Window*>(active);
        if (window == nullptr) return;
        ++m_seen;
        m_timer->stop();
        m_handle(window);
    }

    std::function<void(Window*)> m_handle;
    bool m_popup;
    std::unique_ptr<QTimer> m_timer;
    int m_seen = 0;
};
