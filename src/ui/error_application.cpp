#include "ui/error_application.h"

#include "desk/error_log.h"

#include <typeinfo>

namespace lanora::ui {

namespace {

desk::ErrorReport reportOf(QObject* receiver, const std::exception& e) {
    desk::ErrorReport report;
    report.kind = QString::fromLatin1(typeid(e).name());
    report.message = QString::fromLocal8Bit(e.what());
    if (receiver) {
        report.sender = QString::fromLatin1(receiver->metaObject()->className());
        if (QObject* parent = receiver->parent())
            report.owner = parent->objectName() + QLatin1Char(' ') +
                           QString::fromLatin1(parent->metaObject()->className());
    }
    return report;
}

} // namespace

bool ErrorApplication::notify(QObject* receiver, QEvent* event) {
    if (!handler_)
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handler_->HandleException(reportOf(receiver, e));
    } catch (...) {
        handler_->HandleException(
            {QStringLiteral("unknown"), QStringLiteral("unknown error"), QString(), QString()});
    }
    return false;
}

} // namespace lanora::ui
