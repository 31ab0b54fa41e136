// The Banners page of the options dialog: the café's own banners, listed in the registry
// only when the dialog's OK confirms them.
// Opens the server's sockets: run only under scripts/netns-run.

#include "desk/local_banners.h"
#include "support/files.h"
#include "support/text.h"
#include "test_options_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <ostream>

// Texts in failure messages as text rather than bytes.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace lanora;
using lanora::test::OptionsTest;

namespace {

using lanora::test::s;

// Banner files go in a Banners folder of the temporary home. banners() reads the registry
// directly, so it reflects only what the dialog has committed with OK.
class OptionsBannersTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        folder = home.file(s("Banners"));
    }

    // A banner file on the server's disk.
    QString file(const QString& name, const QString& in = {}) {
        // An empty folder argument means the default Banners folder.
        const QString path = QDir(in.isEmpty() ? folder : in).filePath(name);
        test::writeAll(path, "banner bytes");
        return path;
    }

    // "Add..." with the dialog filled as the operator fills it.
    void add(QWidget& dialog, const QString& path, int period, int sum = 0) {
        // fill runs when the Add sub-dialog opens during the click. It captures this call's
        // arguments by reference, so it is cleared right after the click.
        fill = [&](QDialog& d) {
            type(d, s("BannerFile"), path);
            control<QSpinBox>(d, s("Period"))->setValue(period);
            control<QSpinBox>(d, s("Sum"))->setValue(sum);
        };
        control<QPushButton>(dialog, s("BannerAdd"))->click();
        fill = nullptr;
    }

    void select(QWidget& dialog, const QString& name) {
        QTreeWidget* list = control<QTreeWidget>(dialog, s("BannerList"));
        const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // On a failed match, the ASSERT ends only this helper, and the test is marked failed.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
    }

    // The list as the page shows it: name, period, path, total, sum per row.
    static QList<QStringList> shown(QWidget& dialog) {
        QList<QStringList> rows;
        QTreeWidget* list = dialog.findChild<QTreeWidget*>(s("BannerList"));
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c)
                row << list->topLevelItem(i)->text(c);
            rows << row;
        }
        return rows;
    }

    QStringList listed() const {
        QStringList names;
        for (const desk::LocalBanner& b : banners().list())
            names << b.name;
        return names;
    }
    // A new LocalBanners is built on each call, so every read goes to the registry as it is now.
    desk::LocalBanners banners() const { return desk::LocalBanners(runtime->registry()); }

    QString folder;
};

// The page lists added banners in adding order with zero hand-outs before anything reaches the
// registry. After OK, the stored period is the bare number ("20"), while the page shows "20 s".
TEST_F(OptionsBannersTest, AddedBannersAreListedInOrderWithNoHandOutsWhenOkConfirmsThem) {
    const QString a = file(s("opening-hours.png"));
    const QString b = file(s("student-offer.jpg"));
    const QString c = file(s("lan-party.html"));
    auto dialog = open();
    ASSERT_TRUE(dialog->selectPage(s("Banners")));
    add(*dialog, a, 20);
    add(*dialog, b, 30, 5);
    add(*dialog, c, 15);
    EXPECT_EQ(shown(*dialog),
              (QList<QStringList>{{s("opening-hours.png"), s("20 s"), folder, s("0"), s("0")},
                                  {s("student-offer.jpg"), s("30 s"), folder, s("0"), s("5")},
                                  {s("lan-party.html"), s("15 s"), folder, s("0"), s("0")}}));
    EXPECT_EQ(listed(), QStringList()) << "nothing is listed before OK";

    ASSERT_TRUE(dialog->apply());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QList<desk::LocalBanner> stored = banners().list();
    ASSERT_EQ(stored.size(), 3);
    const char* names[] = {"opening-hours.png", "student-offer.jpg", "lan-party.html"};
    const char* periods[] = {"20", "30", "15"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(stored[i].name, s(names[i]));
        EXPECT_EQ(stored[i].path, folder);
        EXPECT_EQ(stored[i].period, s(periods[i]));
        EXPECT_EQ(stored[i].total, 0u);
    }
    EXPECT_EQ(stored[1].sum, s("5"));
    EXPECT_EQ(stored[1].file(), b);

    // A second OK lists nothing twice and counts nothing anew.
    ASSERT_TRUE(banners().countHandOut(s("student-offer.jpg")));
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(listed(), (QStringList{s(names[0]), s(names[1]), s(names[2])}));
    EXPECT_EQ(banners().find(s("student-offer.jpg"))->total, 1u);
}

TEST_F(OptionsBannersTest, ARefusedBannerShowsWhyAndIsNeverListed) {
    // A folder name of 250 characters. The expected texts come from LocalBanners::refusal itself,
    // so these cases follow its wording; the dereference relies on it refusing both inputs.
    const QString longFolder = home.file(QString(250, u'f'));
    struct Case {
        const char* name;
        QString path;
        QString why;
    };
    const Case cases[] = {
        // A Linux file name may hold a backslash; it would split the banner's registry key.
        {"backslash in the name", file(s("summer\\sale.png")),
         *desk::LocalBanners::refusal({s("summer\\sale.png"), folder, {}, {}, 0})},
        {"path longer than a PC takes", QDir(longFolder).filePath(s("a.png")),
         *desk::LocalBanners::refusal({s("a.png"), longFolder, {}, {}, 0})},
        {"no such file", QDir(folder).filePath(s("missing.png")),
         s("There is no file %1.").arg(QDir(folder).filePath(s("missing.png")))},
        {"no file chosen", QString(), s("Choose the banner's file.")},
    };
    auto dialog = open();
    ASSERT_TRUE(dialog->selectPage(s("Banners")));
    // kept.png is accepted first, so a page size of 1 after each refused attempt proves nothing
    // more was added.
    add(*dialog, file(s("kept.png")), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        add(*dialog, c.path, 10);
        EXPECT_EQ(errors, QStringList{c.why});
        EXPECT_EQ(shown(*dialog).size(), 1);

        // The dialog itself stays open with the reason under its fields.
        QString inline_;
        bool accepted = true;
        // The second pass accepts from inside the sub-dialog. It stays not accepted, and its
        // refusal label carries the same text the error prompt showed.
        fill = [&](QDialog& d) {
            type(d, s("BannerFile"), c.path);
            d.accept();
            accepted = d.result() == QDialog::Accepted;
            inline_ = control<QLabel>(d, s("BannerRefusal"))->text();
        };
        // Cleared only for this click and set back at once, so the next case's add() behaves as
        // usual.
        acceptSubDialog = false;
        control<QPushButton>(*dialog, s("BannerAdd"))->click();
        acceptSubDialog = true;
        fill = nullptr;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(inline_, c.why);
    }
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(listed(), QStringList{s("kept.png")});
}

// Seeds three banners straight into the registry, with a second copy of c.png in Moved. a.png is
// counted five times and c.png once.
TEST_F(OptionsBannersTest, RemovedAndEditedBannersChangeOnOkAndTheOthersKeepTheirCounts) {
    const QString moved = home.file(s("Moved"));
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        file(s(name));
        ASSERT_TRUE(banners().add({s(name), folder, s("20"), s("0"), 0}));
    }
    file(s("c.png"), moved);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(banners().countHandOut(s("a.png")));
    ASSERT_TRUE(banners().countHandOut(s("c.png")));

    {
        // Cancel drops a removal.
        auto dialog = open();
        ASSERT_TRUE(dialog->selectPage(s("Banners")));
        select(*dialog, s("a.png"));
        control<QPushButton>(*dialog, s("BannerRemove"))->click();
        EXPECT_EQ(shown(*dialog).size(), 2);
        // Rejecting the dialog drops the removal, and the registry still lists all three.
        dialog->reject();
    }
    EXPECT_EQ(listed(), (QStringList{s("a.png"), s("b.png"), s("c.png")}));

    auto dialog = open();
    ASSERT_TRUE(dialog->selectPage(s("Banners")));
    // Column 3 is the hand-out total, and a.png is the first row.
    EXPECT_EQ(shown(*dialog)[0][3], s("5")) << "the list shows the hand-outs so far";
    select(*dialog, s("b.png"));
    control<QPushButton>(*dialog, s("BannerRemove"))->click();
    select(*dialog, s("c.png"));
    // The Edit sub-dialog shows the name as a label and lets the path and period change.
    fill = [&](QDialog& d) {
        EXPECT_EQ(control<QLabel>(d, s("BannerName"))->text(), s("c.png"));
        type(d, s("BannerPath"), moved);
        control<QSpinBox>(d, s("Period"))->setValue(45);
    };
    control<QPushButton>(*dialog, s("BannerEdit"))->click();
    fill = nullptr;
    // Removal and edit stay in the dialog until OK.
    EXPECT_EQ(listed(), (QStringList{s("a.png"), s("b.png"), s("c.png")}));

    ASSERT_TRUE(dialog->apply());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // After OK, b.png is gone. a.png keeps its 5 hand-outs, and c.png moves to the Moved folder
    // with period 45 and its 1 hand-out kept.
    EXPECT_EQ(listed(), (QStringList{s("a.png"), s("c.png")}));
    EXPECT_EQ(banners().find(s("a.png"))->total, 5u);
    const desk::LocalBanner c = *banners().find(s("c.png"));
    EXPECT_EQ(c.path, moved);
    EXPECT_EQ(c.period, s("45"));
    EXPECT_EQ(c.total, 1u);
}

} // namespace
