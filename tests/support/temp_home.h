#pragma once

#include "platform/paths.h"

#include <QTemporaryDir>

namespace lanora::test {

// A fresh home folder per test, removed afterwards.
class TempHome {
public:
    TempHome() : home_(dir_.path()) { home_.ensureExists(); }
    const platform::HomeFolder& home() const { return home_; }
    QString root() const { return home_.root(); }
    QString file(const QString& relative) const { return home_.file(relative); }

private:
    QTemporaryDir dir_;
    platform::HomeFolder home_;
};

} // namespace lanora::test
