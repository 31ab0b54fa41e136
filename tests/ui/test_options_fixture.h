#pragma once

// A started server on a fresh home with a manual clock, and the options dialog on it with
// every question answered by the test. Opens the server's sockets: skips outside
// scripts/netns-run.

#include "desk/server_runtime.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "settings/autostart.h"
#include "support/started_runtime.h"
#include "ui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lanora::test {

class OptionsTest : public StartedRuntime {
protected:
    void SetUp() override {
        qtApp();
        clock.set(platform::encodeDate(2026, 5, 9) +
                  platform::encodeTime(14, 20, 0)); // a Saturday afternoon
        StartedRuntime::SetUp();
        if (!started())
            return;
        // The autostart entry stays inside the test's home.
        runtime->settingsStore().setAutostart(
            settings::Autostart(home.file(QStringLiteral("autostart")), QStringLiteral("/x"), {}));
    }

    ui::OptionsPrompts prompts() {
        ui::OptionsPrompts p;
        p.error = [this](const QString& t) { errors << t; };
        p.information = [this](const QString& t) { infos << t; };
        p.confirm = [this](const QString& t) {
            confirms << t;
            return true;
        };
        p.password = [this](const QString&, QString* answer) {
            ++passwordQuestions;
            *answer = currentPassword;
            return true;
        };
        p.exec = [this](QDialog& d) {
            if (fill)
                fill(d);
            return acceptSubDialog;
        };
        return p;
    }

    std::unique_ptr<ui::OptionsDialog> open() {
        return std::make_unique<ui::OptionsDialog>(*runtime, prompts());
    }

    // The control of that object name on any page; fails the test when there is none.
    template <class W> static W* control(QWidget& dialog, const QString& name) {
        W* w = dialog.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }

    // Any bound control's value as text, and typing one.
    static QString valueOf(QWidget& dialog, const QString& name) {
        QWidget* w = dialog.findChild<QWidget*>(name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<QCheckBox*>(w))
            return c->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        if (auto* b = qobject_cast<QComboBox*>(w))
            return QString::number(b->currentIndex());
        if (auto* t = qobject_cast<QTimeEdit*>(w))
            return t->time().toString(QStringLiteral("HH:mm"));
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    static void type(QWidget& dialog, const QString& name, const QString& value) {
        QWidget* w = dialog.findChild<QWidget*>(name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(value);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            c->setChecked(value == QLatin1String("true"));
        else if (auto* b = qobject_cast<QComboBox*>(w))
            b->setCurrentIndex(value.toInt());
        else if (auto* t = qobject_cast<QTimeEdit*>(w))
            t->setTime(QTime::fromString(value, QStringLiteral("HH:mm")));
        else
            ADD_FAILURE() << "no control " << name.toStdString();
    }

    QStringList errors, infos, confirms;
    int passwordQuestions = 0;
    QString currentPassword;
    std::function<void(QDialog&)> fill;
    bool acceptSubDialog = true;
};

} // namespace lanora::test
