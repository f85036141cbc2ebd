#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace calden {

// Closes a window right after it has been painted for the first time. Start-up measurements
// run the program with CALDEN_EXIT_WHEN_SHOWN=1 and time the whole run: from outside, the end
// of the process then marks the window shown, with nothing printed or polled. With
// CALDEN_EXIT_WHEN_SHOWN=describe the program first prints what the window shows (the checks
// of an installed program read it).
class ExitWhenShown : public QObject {
public:
    static constexpr const char* kVariable = "CALDEN_EXIT_WHEN_SHOWN";
    static bool requested() { return qEnvironmentVariableIntValue(kVariable) == 1 || describe(); }
    static bool describe() { return qgetenv(kVariable) == QByteArrayLiteral("describe"); }

    // `onShown` runs once, when the window has been painted, before it closes.
    explicit ExitWhenShown(QWidget& window, std::function<void()> onShown = {})
        : window_(window), onShown_(std::move(onShown)) {
        window_.installEventFilter(this);
    }
    ~ExitWhenShown() override { window_.removeEventFilter(this); }
    ExitWhenShown(const ExitWhenShown&) = delete;
    ExitWhenShown& operator=(const ExitWhenShown&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint && !closing_) {
            closing_ = true;
            // Queued: the children are painted in the same pass, after the window itself.
            QMetaObject::invokeMethod(
                &window_,
                [this] {
                    if (onShown_)
                        onShown_();
                    window_.close();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> onShown_;
    bool closing_ = false;
};

} // namespace calden
