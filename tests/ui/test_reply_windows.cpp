// The windows that show what the PCs answer. Opens the server's sockets: skips outside
// scripts/netns-run.
#include "qt_app.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include "net/cafe_record.h"
#include "net/capture_replies.h"
#include "net/client_data.h"
#include "ui/remote/application_window.h"
#include "ui/remote/bandwidth_notice.h"
#include "ui/remote/picture_view.h"
#include "ui/remote/program_window.h"
#include "ui/remote/remote_replies.h"
#include "ui/remote/screen_window.h"
#include "ui/remote/socket_window.h"
#include "ui/remote/system_info_window.h"
#include "ui/remote/thumbnail_window.h"
#include "ui/remote/usb_notice.h"
#include "ui/remote/visited_window.h"
#include "ui/remote/volume_window.h"

#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QSqlRecord>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace lanora;
using namespace lanora::ui;
using lanora::test::s;
using sessions::TVornClient;

namespace {

// A picture file of `size` in `format` ("BMP", "PNG", "ICO").
QByteArray pictureFile(QSize size, const char* format) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

const QByteArray NotAPicture = QByteArrayLiteral("BM this is no bitmap at all");

class ReplyWindowsTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        pc = &addPc("PC1", "127.0.0.2", "4.1.16");
        ASSERT_TRUE(
            port.bind(QHostAddress(s("127.0.0.2")), quint16(runtime->hub().settings().RemotePort)));
        replies = std::make_unique<RemoteReplies>(*runtime, nullptr);
    }
    void TearDown() override {
        replies.reset();
        runtime.reset();
    }

    TVornClient& addPc(const char* host, const char* ip, const char* version) {
        TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s(ip));
        c.setVersion(s(version));
        c.setStatus(net::TClientState::csRunning);
        return c;
    }

    // The next record the PC at 127.0.0.2 received.
    std::optional<net::TClientData> received() {
        if (!port.hasPendingDatagrams() && !port.waitForReadyRead(5000))
            return std::nullopt;
        return net::readDatagram(port.receiveDatagram().data());
    }
    // Runs `action` and tells whether any datagram left the server meanwhile.
    bool sends(const std::function<void()>& action) {
        const quint32 before = runtime->hub().UDPSent();
        action();
        return runtime->hub().UDPSent() != before;
    }
    void leave(TVornClient& c) { ASSERT_TRUE(runtime->hub().VornClients().RemoveClient(&c)); }

    server::TcpChannel& tcp() { return runtime->tcp(); }
    server::TVornClass& hub() { return runtime->hub(); }

    TVornClient* pc = nullptr;
    QUdpSocket port;
    std::unique_ptr<RemoteReplies> replies;
};

net::TAppListItem app(quint32 handle, const char* path, const char* title, QByteArray icon) {
    net::TAppListItem item;
    item.Handle = handle;
    item.Path = s(path);
    item.Title = s(title);
    item.Icon = std::move(icon);
    return item;
}

TEST_F(ReplyWindowsTest, AnApplicationListIsReadInTheLayoutOfThePcsVersion) {
    const QByteArray bmp = pictureFile({24, 24}, "BMP");
    const QByteArray ico = pictureFile({32, 32}, "ICO");
    const struct {
        const char* version;
        bool wide;
        QByteArray icon;
        int extraBytes;
    } cases[] = {
        {"3.9.9", false, bmp, 0},
        {"4.0", true, ico, 0},
        {"4.0.30", true, ico, 1}, // 9733 bytes hold one record and a byte
    };
    runtime->settingsStore().server().AutoLog = true;
    pc->setUser(s("Ayla"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        pc->setVersion(s(c.version));
        const QList<net::TAppListItem> items{
            app(11, "C:\\Windows\\notepad.exe", "Notes - Notepad", c.icon),
            app(12, "C:\\Games\\broken.exe", "Broken", NotAPicture),
            app(13, "D:\\Tools\\calc.exe", "Calculator", c.icon)};
        QByteArray data = net::encodeAppList(items, c.wide);
        if (c.extraBytes) {
            data = data.left(c.wide ? net::TAppListItem::WideSize : net::TAppListItem::NarrowSize);
            data.append(QByteArray(c.extraBytes, '\x7f'));
        }
        Q_EMIT tcp().onAppList(pc, data);
        ApplicationWindow* window = replies->applicationWindow(s("PC1"));
        ASSERT_NE(window, nullptr);
        const QList<QStringList> expected =
            c.extraBytes
                ? QList<QStringList>{{s("notepad.exe"), s("Notes - Notepad"), s("C:\\Windows\\"),
                                      s("11")}}
                : QList<QStringList>{
                      {s("notepad.exe"), s("Notes - Notepad"), s("C:\\Windows\\"), s("11")},
                      {{}, {}, {}, s("12")}, // its icon does not decode: no texts
                      {s("calc.exe"), s("Calculator"), s("D:\\Tools\\"), s("13")}};
        EXPECT_EQ(window->list().rows(), expected);
        EXPECT_EQ(window->countText(), QString::number(expected.size()));
        EXPECT_FALSE(window->list().topLevelItem(0)->icon(0).isNull());
    }
    const auto log =
        runtime->database().rows(s("select DDesc from Logging where DType = 'Application List'"));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.first().value(0).toString(), s("Application List: PC1 [User: Ayla]"));
}

TEST_F(ReplyWindowsTest, TerminateSelectedSendsTheHandlesFromTheLastRowUp) {
    QList<net::TAppListItem> items;
    for (quint32 h = 101; h <= 106; ++h)
        items << app(h, "C:\\a.exe", "A", pictureFile({32, 32}, "ICO"));
    Q_EMIT tcp().onAppList(pc, net::encodeAppList(items, true));
    ApplicationWindow& window = *replies->applicationWindow(s("PC1"));
    window.list().topLevelItem(1)->setSelected(true); // rows 2 and 5
    window.list().topLevelItem(4)->setSelected(true);
    window.terminateSelected();

    const auto sent = received();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->Command, net::cmAppTerminate);
    EXPECT_EQ(net::takePayload<net::THandleList>(sent->Info.Data).Handles,
              (QList<quint32>{105, 102}));
    EXPECT_EQ(window.countText(), s("4"));
    EXPECT_EQ(window.list().topLevelItemCount(), 4);

    // The PC leaves the list: the window still shows its rows but reaches nobody.
    leave(*pc);
    window.list().topLevelItem(0)->setSelected(true);
    EXPECT_FALSE(sends([&] { window.terminateSelected(); }));
    EXPECT_FALSE(sends([&] { window.terminateAll(); }));
    EXPECT_EQ(window.countText(), s("0"));
}

TEST_F(ReplyWindowsTest, AScreenWindowPerPcShowsTheNewestPictureAndRefreshesWhileThePcIsListed) {
    runtime->settingsStore().server().AutoLog = true;
    pc->setUser(s("Ayla"));
    Q_EMIT tcp().onScreenCaptured(pc, NotAPicture);
    ScreenWindow* window = replies->screenWindow(s("PC1"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->view().picture().isNull());
    EXPECT_EQ(window->windowTitle(), s("Remote Screen: PC1"));

    const QByteArray screen = pictureFile({1280, 1024}, "BMP");
    Q_EMIT tcp().onScreenCaptured(pc, screen);
    EXPECT_EQ(replies->screenWindow(s("PC1")), window);
    EXPECT_EQ(window->view().picture().size(), QSize(1280, 1024));
    EXPECT_EQ(window->statusText(), QLocale().toString(screen.size()) + s(" Bytes"));
    const auto log =
        runtime->database().rows(s("select DDesc from Logging where DType = 'Capture Desktop'"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.last().value(0).toString(), s("Capture Desktop: PC1 [User: Ayla]"));

    window->refreshAction().trigger();
    const auto sent = received();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->Command, net::cmScreen);
    leave(*pc);
    EXPECT_FALSE(sends([&] { window->refreshAction().trigger(); }));
}

TEST_F(ReplyWindowsTest, AScreenIsSavedInTheFormatItsNameAsksFor) {
    const QByteArray screen = pictureFile({64, 48}, "BMP");
    Q_EMIT tcp().onScreenCaptured(pc, screen);
    ScreenWindow& window = *replies->screenWindow(s("PC1"));
    const struct {
        const char* name;
        const char* written; // the file that appears
        const char* format;  // what it holds; empty: the bytes as they arrived
    } cases[] = {
        {"a.jpg", "a.jpg", "jpeg"}, {"b.bmp", "b.bmp", "bmp"}, {"B.JPG", "B.JPG", "jpeg"},
        {"c", "c.gif", ""},         {"d.gif", "d.gif", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.savePicture(home.file(s(c.name))));
        QFile file(home.file(s(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (*c.format == 0) {
            EXPECT_EQ(bytes, screen);
            continue;
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(QImageReader(&buffer).format(), QByteArray(c.format));
    }
}

TEST_F(ReplyWindowsTest, ThumbnailsComeOnlyIntoTheOpenWindowOnePerHostSortedByHost) {
    TVornClient& other = addPc("ALPHA", "127.0.0.3", "4.1.16");
    Q_EMIT tcp().onThumbail(pc, pictureFile({160, 120}, "BMP"));
    EXPECT_EQ(replies->thumbnailWindow(), nullptr);

    replies->openThumbnails(net::smOnline);
    ThumbnailWindow& window = *replies->thumbnailWindow();
    for (int ask = 0; ask < 2; ++ask) { // opening, then "Refresh", ask the remembered group
        const auto sent = received();
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->Command, net::cmThumbail);
        EXPECT_EQ(sent->Info.SendMode, net::smOnline);
        Q_EMIT window.refreshRequested(window.mode());
    }
    QListWidget& pictures = window.pictures();
    Q_EMIT tcp().onThumbail(pc, NotAPicture);
    ASSERT_EQ(pictures.count(), 1);
    EXPECT_TRUE(pictures.item(0)->icon().isNull());
    Q_EMIT tcp().onThumbail(pc, pictureFile({160, 120}, "BMP"));
    Q_EMIT tcp().onThumbail(&other, pictureFile({160, 120}, "BMP"));
    ASSERT_EQ(pictures.count(), 2);
    EXPECT_EQ(pictures.item(0)->text(), s("ALPHA"));
    EXPECT_EQ(pictures.item(1)->text(), s("PC1"));
    EXPECT_FALSE(pictures.item(1)->icon().isNull());

    // "Close" destroys the window; later pictures are dropped and the next group choice
    // starts with an empty one.
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(replies->thumbnailWindow(), nullptr);
    Q_EMIT tcp().onThumbail(pc, pictureFile({160, 120}, "BMP"));
    replies->openThumbnails(net::smAll);
    EXPECT_EQ(replies->thumbnailWindow()->pictures().count(), 0);
}

TEST_F(ReplyWindowsTest, TheSidePictureIsFollowedByAVolumeRequest) {
    QList<QSize> pictures;
    QObject::connect(replies.get(), &RemoteReplies::sidePicture,
                     [&](TVornClient* c, const QImage& p) {
                         EXPECT_EQ(c, pc);
                         pictures << p.size();
                     });
    Q_EMIT tcp().onThumbnailCaptured(pc, pictureFile({160, 120}, "PNG"));
    Q_EMIT tcp().onThumbnailCaptured(pc, NotAPicture);
    EXPECT_EQ(pictures, (QList<QSize>{{160, 120}, {0, 0}})); // the second one empty
    for (int reply = 0; reply < 2; ++reply) {
        const auto sent = received();
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->Command, net::cmGetVolume);
    }
}

TEST(PictureViewPan, APictureAtItsOwnSizeNeverLeavesAGapAtAnEdge) {
    test::qtApp();
    const struct {
        QSize picture;
        QPoint pan;
        QPoint offset;
    } cases[] = {
        {{400, 300}, {-50, -20}, {-50, -20}},
        {{400, 300}, {-500, -500}, {-100, -100}}, // the right and bottom edges stop it
        {{400, 300}, {30, 40}, {0, 0}},           // so do the left and top ones
        {{100, 300}, {-50, -50}, {0, -50}},       // narrower than the view: stays at the left
        {{100, 300}, {-50, -150}, {0, -100}},
        {{100, 50}, {-50, -50}, {0, 0}},
    };
    for (const auto& c : cases) {
        PictureView view;
        view.resize(300, 200);
        view.setFitToPage(false);
        view.setPicture(QImage(c.picture, QImage::Format_RGB32));
        view.pan(c.pan);
        EXPECT_EQ(view.offset(), c.offset) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(ReplyListSort, AColumnClickSortsByTextWithoutCaseAndASecondReverses) {
    test::qtApp();
    ReplyList list({s("Host"), s("OS")});
    for (const char* host : {"pc10", "Alpha", "PC2", "beta"})
        list.addRow({s(host), s("x")});
    const auto hosts = [&] {
        QStringList out;
        for (const QStringList& row : list.rows())
            out << row.first();
        return out;
    };
    EXPECT_EQ(hosts(), (QStringList{s("pc10"), s("Alpha"), s("PC2"), s("beta")})); // as arrived
    Q_EMIT list.header()->sectionClicked(0);
    EXPECT_EQ(hosts(), (QStringList{s("Alpha"), s("beta"), s("pc10"), s("PC2")}));
    Q_EMIT list.header()->sectionClicked(0);
    EXPECT_EQ(hosts(), (QStringList{s("PC2"), s("pc10"), s("beta"), s("Alpha")}));
    Q_EMIT list.header()->sectionClicked(1);
    Q_EMIT list.header()->sectionClicked(0);
    EXPECT_EQ(hosts().first(), s("Alpha"));
}

TEST_F(ReplyWindowsTest, VisitedSitesShowEveryEntryAndTheCountThePcGave) {
    net::TVisitedList visited;
    visited.Count = 3;
    for (const char* url : {"http://a.example/", "https://b.example/x", "ftp://c.example/",
                            "file:///etc/passwd", "javascript:alert(1)"})
        visited.Urls << s(url);
    Q_EMIT tcp().onVisitedCapture(pc, visited.encode());
    VisitedWindow& window = *replies->visitedWindow(s("PC1"));
    EXPECT_EQ(window.list().count(), 5);
    EXPECT_EQ(window.countText(), s("Count 3"));
    EXPECT_FALSE(window.isModal());
}

TEST(VisitedWindowVisit, OnlyWebAddressesOpen) {
    test::qtApp();
    QStringList opened, refused;
    VisitedWindow::Outside outside{[](QWidget*, const QString&) { return true; },
                                   [&](QWidget*, const QString& why) { refused << why; },
                                   [&](const QUrl& url) {
                                       opened << url.toString();
                                       return true;
                                   }};
    VisitedWindow window(s("PC1"), nullptr, outside);
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://a.example/page", true}, {"HTTPS://b.example/", true},
        {"ftp://c.example/", false},     {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},  {"http:/no-host", false},
        {"smb://server/share", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        refused.clear();
        net::TVisitedList list;
        list.Urls << s(c.url);
        window.showList(list);
        window.list().item(0)->setSelected(true);
        window.visit();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(refused, c.opens ? QStringList() : QStringList{VisitedWindow::NotWeb});
    }
}

TEST_F(ReplyWindowsTest, ClearHistoryAsksAndThenClearsThePc) {
    net::TVisitedList visited;
    visited.Urls << s("http://a.example/");
    Q_EMIT tcp().onVisitedCapture(pc, visited.encode());
    // The window the reply opened asks with a box; one of the test's answers instead.
    QStringList asked;
    bool yes = false;
    VisitedWindow window(s("PC1"), nullptr,
                         {[&](QWidget*, const QString& q) {
                              asked << q;
                              return yes;
                          },
                          {},
                          {}});
    window.showList(visited);
    bool cleared = false;
    QObject::connect(&window, &VisitedWindow::clearRequested, [&] { cleared = true; });
    window.clearHistory();
    EXPECT_FALSE(cleared);
    EXPECT_EQ(window.list().count(), 1);
    yes = true;
    window.clearHistory();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(window.list().count(), 0);
    EXPECT_EQ(asked.first(), s("This operation will clear the web history from Client\r\n"
                               "Are you sure to continue?"));

    // The window of the reply sends the command to its PC.
    VisitedWindow& shown = *replies->visitedWindow(s("PC1"));
    Q_EMIT shown.clearRequested();
    const auto sent = received();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->Command, net::cmClearVisitedWeb);
}

net::TSysInfoData sysInfo(const char* host, std::array<qint64, 4> disks) {
    net::TSysInfoData info;
    info.Host = decltype(info.Host)::fromText(s(host));
    info.OS = decltype(info.OS)::fromText(s("Windows 10"));
    info.MemTotal = 2u << 30;
    info.MemFree = 3u << 20;
    info.Disk = disks;
    info.Free = {1 << 30, 0, 0, 0};
    return info;
}

TEST_F(ReplyWindowsTest, SystemInformationAddsADiskColumnOnceAndOnlyForCountedDisks) {
    Q_EMIT hub().onSysInfo(pc, sysInfo("PC1", {1, 0, 0, 0}));
    EXPECT_EQ(replies->systemInfoWindow(), nullptr); // not asked: nothing opens

    replies->openSystemInfo();
    ReplyList& list = replies->systemInfoWindow()->list();
    const qint64 gb = qint64(1) << 30;
    const int base = SystemInfoWindow::FirstDiskColumn;
    const struct {
        std::array<qint64, 4> disks;
        int columns;
    } replies_[] = {
        {{100 * gb, 0, 0, 0}, base + 1},           // Disk2 = 0: no Disk2 column
        {{100 * gb, 50 * gb, 0, 0}, base + 2},     // Disk2 appears
        {{100 * gb, 50 * gb, 0, 0}, base + 2},     // and only once
        {{100 * gb, 0, 7 * gb, 7 * gb}, base + 2}, // Disk3 counts only after Disk2
        {{100 * gb, 1, 1, 1}, base + 4},
    };
    for (const auto& r : replies_) {
        Q_EMIT hub().onSysInfo(pc, sysInfo("PC1", r.disks));
        EXPECT_EQ(list.columnCount(), r.columns);
    }
    EXPECT_EQ(list.headerItem()->text(base + 1), s("Disk2"));
    EXPECT_EQ(list.headerItem()->text(base + 3), s("Disk4"));
    ASSERT_EQ(list.topLevelItemCount(), 5);
    const QStringList first = list.rows().first();
    EXPECT_EQ(first.at(5), QLocale().toString(2 * 1024 * 1024) + s(" KB"));
    EXPECT_EQ(first.at(6), QLocale().toString(3 * 1024) + s(" KB"));
    EXPECT_EQ(first.at(base),
              QLocale().toString(102400) + s(" MB / ") + QLocale().toString(1024) + s(" MB"));
}

TEST_F(ReplyWindowsTest, TheVolumeSliderSpeaksOnlyAfterThePcReportedItsVolume) {
    replies->openVolume(*pc);
    auto sent = received();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->Command, net::cmGetVolume);
    VolumeWindow& window = *replies->volumeWindow();
    VolumeSlider& slider = window.slider();

    EXPECT_FALSE(sends([&] { slider.setPosition(40); })); // before any report
    EXPECT_FALSE(sends([&] { Q_EMIT hub().onVolume(pc, 30); }));
    EXPECT_EQ(slider.position(), 70);
    slider.setPosition(50);
    slider.setPosition(70);
    for (int expected : {50, 30}) {
        sent = received();
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->Command, net::cmSetVolume);
        EXPECT_EQ(net::dataInt(sent->Info.Data), expected);
    }
    window.mute().setChecked(true);
    sent = received();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(net::dataInt(sent->Info.Data), 0);

    // Another PC's volume goes to the side panel, not to this window.
    TVornClient& other = addPc("PC2", "127.0.0.3", "4.1.16");
    QList<int> reported;
    QObject::connect(replies.get(), &RemoteReplies::volumeReported,
                     [&](TVornClient* c, int v) { reported << (c == &other ? v : -1); });
    Q_EMIT hub().onVolume(&other, 80);
    EXPECT_EQ(reported, QList<int>{80});
    EXPECT_EQ(slider.position(), 70);
}

TEST_F(ReplyWindowsTest, ProgramsAndSocketsFillTheirWindows) {
    Q_EMIT tcp().onSoftwareList(pc, {});
    EXPECT_EQ(replies->programWindow(s("PC1")), nullptr);

    const QByteArray ico = pictureFile({32, 32}, "ICO");
    Q_EMIT tcp().onSoftwareList(
        pc, net::encodeAppList({app(1, "Editor", "", ico), app(0, "No Icon", "", {}),
                                app(1, "Broken Icon", "", NotAPicture)},
                               true));
    ProgramWindow& programs = *replies->programWindow(s("PC1"));
    ASSERT_EQ(programs.list().topLevelItemCount(), 3);
    EXPECT_EQ(programs.countText(), s("3"));
    for (int row = 0; row < 3; ++row) // without an icon of its own: the list's first
        EXPECT_FALSE(programs.list().topLevelItem(row)->icon(0).isNull()) << row;

    net::TPortInfo info;
    net::TSocketEntry e;
    e.LocalAddr = decltype(e.LocalAddr)::fromText(s("10.0.0.5"));
    e.RemoteAddr = decltype(e.RemoteAddr)::fromText(s("93.184.216.34"));
    e.Status = decltype(e.Status)::fromText(s("ESTABLISHED"));
    e.LocalPort = 50123;
    e.RemotePort = 443;
    info.Tcp = {e, e};
    info.Udp = {e};
    pc->setUser(s("Ayla"));
    Q_EMIT tcp().onPortInfoCaptured(pc, info.encode());
    SocketWindow& sockets = *replies->socketWindow(s("PC1"));
    EXPECT_EQ(sockets.windowTitle(), s("Socket Info: PC1 [User: Ayla]"));
    EXPECT_EQ(sockets.tcpCaption(), s("TCP Bilgisi: 2"));
    EXPECT_EQ(sockets.udpCaption(), s("UDP Bilgisi: 1"));
    EXPECT_EQ(
        sockets.udp().rows().first(),
        (QStringList{s("10.0.0.5"), s("50123"), s("93.184.216.34"), s("443"), s("ESTABLISHED")}));
}

TEST_F(ReplyWindowsTest, NoticesWaitBesideTheDeskOnePerPc) {
    const auto box = [&] { return qobject_cast<QMessageBox*>(replies->messageBox(s("PC1"))); };
    Q_EMIT hub().onFileSent(pc, 1);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), s("File Sent!"));
    EXPECT_EQ(box()->windowTitle(), s("Information"));
    EXPECT_FALSE(box()->isModal());
    Q_EMIT hub().onFileSent(pc, 0);
    EXPECT_EQ(box()->text(), s("File tranfer failed!"));
    EXPECT_EQ(box()->windowTitle(), s("Error"));
    net::TDllInfo plugin;
    plugin.Name = decltype(plugin.Name)::fromText(s("evil.dll"));
    Q_EMIT hub().onPlugin(pc, plugin); // a viewer answer nobody asked for
    EXPECT_EQ(box()->text(), s("File tranfer failed!"));
    ASSERT_TRUE(runtime->remote().RFBRequest(*pc).sent);
    Q_EMIT hub().onPlugin(pc, plugin);
    EXPECT_EQ(box()->text(), s("Unknown Plugin: evil.dll"));
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(
        std::count_if(windows.begin(), windows.end(),
                      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); }),
        1);

    Q_EMIT hub().onUSBPlugin(pc);
    UsbNotice* usb = replies->usbNotice(s("PC1"));
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->event(), s("USB Plug-IN"));
    EXPECT_TRUE(usb->windowFlags() & Qt::WindowStaysOnTopHint);
    Q_EMIT hub().onUSBPlugout(pc);
    EXPECT_EQ(replies->usbNotice(s("PC1"))->event(), s("USB Plug-OUT"));

    Q_EMIT hub().onBwWarn(pc);
    BandwidthNotice* bw = replies->bandwidthNotice(s("PC1"));
    ASSERT_NE(bw, nullptr);
    EXPECT_FALSE(bw->isModal());
    EXPECT_EQ(bw->shown(s("Host")), s("PC1"));
    EXPECT_EQ(bw->shown(s("Download")), pc->BytesReceivedStr());
}

} // namespace
