#pragma once

#include "db/db_error.h"
#include "lang/translation_table.h"

#include <QString>

#include <exception>
#include <functional>

namespace lanora::ui {

// Runs an operation of the desk for the operator: a refusal or failure (any exception) is shown
// through error with its reason, and the answer is false. The operator never sees a crash.
inline bool attempt(const std::function<void(const QString&)>& error,
                    const std::function<void()>& operation) {
    try {
        operation();
        return true;
    } catch (const db::DbError& e) {
        // The database being away is the desk's own text, in the operator's language.
        error(e.lostConnection ? lang::tx(e.message.toUtf8().constData()) : e.message);
    } catch (const std::exception& e) {
        error(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace lanora::ui
