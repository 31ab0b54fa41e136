#include "desk/viewer_start.h"

#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace lanora::desk {

namespace {

// The longest key and address a viewer is handed, as the PCs' records hold them.
constexpr int LongestText = 30;

// A pipe whose reading end the viewer gets as its standard input, already holding `text`
// and closed for writing, so the viewer reads the text and then the end of its input. Both
// ends close on exec: only the copy made for the viewer's standard input survives.
class InputPipe {
public:
    explicit InputPipe(const QByteArray& text) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        read_ = ends[0];
        // Far below the pipe's buffer: the write never waits for a reader.
        const bool written = ::write(ends[1], text.constData(), size_t(text.size())) == text.size();
        ::close(ends[1]);
        if (!written) {
            ::close(read_);
            read_ = -1;
        }
    }
    ~InputPipe() {
        if (read_ >= 0)
            ::close(read_);
    }
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    bool ok() const { return read_ >= 0; }
    // The reading end as a file QProcess can open for the child.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(read_); }

private:
    int read_ = -1;
};

} // namespace

QString viewerProgram(const platform::HomeFolder& home, const QString& plugin) {
    if (plugin == viewers::RemoteServer)
        return home.file(QStringLiteral("plugin/oremote"));
    if (plugin == viewers::BrowserServer)
        return home.file(QStringLiteral("plugin/obrowser"));
    return {};
}

ViewerStart startViewer(const platform::HomeFolder& home, const net::TDllInfo& plugin,
                        const QString& key, const QString& pcIp) {
    const QString name = plugin.Name.text();
    const QString program = viewerProgram(home, name);
    if (program.isEmpty())
        return ViewerStart::UnknownPlugin;
    if (!QFileInfo(program).isExecutable())
        return ViewerStart::NotStarted;
    InputPipe input(key.left(LongestText).toUtf8() + '\n');
    if (!input.ok())
        return ViewerStart::NotStarted;
    QProcess viewer;
    viewer.setProgram(program);
    viewer.setArguments({name, pcIp.left(LongestText), QString::number(plugin.Port)});
    viewer.setStandardInputFile(input.path());
    // Detached: a session of its own, not waited for, and left running when the desk closes.
    return viewer.startDetached() ? ViewerStart::Started : ViewerStart::NotStarted;
}

} // namespace lanora::desk
