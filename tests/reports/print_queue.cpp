// The tests' own CUPS scheduler: its folders and configuration, the queue
// tools run against it, and the job PDFs that cups-pdf leaves behind.
#include "print_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reportstest {

namespace {

// The PPD the Debian package installs for the cups-pdf printer.
const QString kCupsPdfPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
// The cups-pdf backend reads this file wherever the scheduler keeps its own.
const QString kCupsPdfConf = QStringLiteral("/etc/cups/cups-pdf.conf");

QString findCupsd()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

// The folders the scheduler writes into belong to root and the group lp,
// whose filters read the spooled files.
bool makeSpoolFolder(const QString& path, mode_t mode)
{
    if (!QDir().mkpath(path))
        return false;
    const group* lp = getgrnam("lp");
    if (lp && ::chown(QFile::encodeName(path).constData(), 0, lp->gr_gid) != 0)
        return false;
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

PrintSpooler::PrintSpooler()
    : dir_(QStringLiteral("/tmp/kcups-XXXXXX")) // short: a socket path has a small limit
{
    running_ = start();
}

bool PrintSpooler::start()
{
    const QString cupsd = findCupsd();
    if (cupsd.isEmpty()) {
        reason_ = QStringLiteral("cupsd cannot start: it is not installed (scripts/deps.sh installs cups)");
        return false;
    }
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("cupsd cannot start: it must be started as root");
        return false;
    }
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("cupsd cannot start: no temporary folder (%1)").arg(dir_.errorString());
        return false;
    }
    // Without cups-pdf the spooler still starts; the tests then fail on
    // their queue, loudly, rather than skip.
    outFolder_ = cupsPdfFolder(&outFolderWhy_);
    // cups-pdf makes its folders on its first job, but takes a folder that
    // another job made in the meantime for a failure and cancels its job:
    // two test programs sending their first jobs at once race there. They
    // are made here, before any queue can take a job.
    if (!outFolder_.isEmpty() && !makeCupsPdfFolders(kCupsPdfConf, &outFolderWhy_))
        outFolder_.clear();

    const QString base = dir_.path();
    ::chmod(QFile::encodeName(base).constData(), 0755);
    const QString root = base + QStringLiteral("/etc");
    socket_ = base + QStringLiteral("/cups.sock");
    bool folders = QDir().mkpath(root) && QDir().mkpath(base + QStringLiteral("/log"));
    folders = folders && makeSpoolFolder(base + QStringLiteral("/spool"), 0710)
        && makeSpoolFolder(base + QStringLiteral("/tmp"), 0770)
        && makeSpoolFolder(base + QStringLiteral("/cache"), 0770)
        && makeSpoolFolder(base + QStringLiteral("/state"), 0755);
    if (!folders) {
        reason_ = QStringLiteral("cupsd cannot start: its folders could not be made in %1").arg(base);
        return false;
    }

    // Only the socket is listened on; every operation is open to the local
    // user, who is root anyway. A job that fails stops its queue, as the
    // failure tests need to see.
    const QString cupsdConf = QStringLiteral("Listen %1\n"
                                             "LogLevel info\n"
                                             "MaxLogSize 0\n"
                                             "ErrorPolicy stop-printer\n"
                                             "Browsing No\n"
                                             "WebInterface No\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                             "</Policy>\n")
                                  .arg(socket_);
    const QString filesConf = QStringLiteral("ServerRoot %1/etc\n"
                                             "RequestRoot %1/spool\n"
                                             "TempDir %1/tmp\n"
                                             "CacheDir %1/cache\n"
                                             "StateDir %1/state\n"
                                             "Printcap %1/printcap\n"
                                             "AccessLog %1/log/access_log\n"
                                             "ErrorLog %1/log/error_log\n"
                                             "PageLog %1/log/page_log\n"
                                             "SystemGroup root lpadmin\n"
                                             "PeerCred on\n")
                                  .arg(base);
    if (!writeText(root + QStringLiteral("/cupsd.conf"), cupsdConf)
        || !writeText(root + QStringLiteral("/cups-files.conf"), filesConf)) {
        reason_ = QStringLiteral("cupsd cannot start: its configuration could not be written in %1").arg(root);
        return false;
    }

    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessChannelMode(QProcess::MergedChannels);
    daemon_->start(cupsd,
        { QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
            root + QStringLiteral("/cups-files.conf") });
    if (!daemon_->waitForStarted(10000)) {
        reason_ = QStringLiteral("cupsd cannot start: %1").arg(daemon_->errorString());
        return false;
    }

    // From here on this process prints through the spooler of the test.
    hadServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previousServer_ = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    cupsSetServer(QFile::encodeName(socket_).constData());

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        if (daemon_->state() != QProcess::Running) {
            QFile log(base + QStringLiteral("/log/error_log"));
            const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            reason_ = QStringLiteral("cupsd cannot start: it ended at once: %1 %2")
                          .arg(QString::fromUtf8(daemon_->readAll()), logText.right(600));
            return false;
        }
        if (QFileInfo::exists(socket_) && tool(QStringLiteral("lpstat"), { QStringLiteral("-r") })
            && lastOutput_.contains(QStringLiteral("scheduler is running")))
            return true;
        QThread::msleep(50);
    }
    reason_ = QStringLiteral("cupsd cannot start: it did not answer on %1 within 15 s").arg(socket_);
    return false;
}

PrintSpooler::~PrintSpooler()
{
    if (daemon_ && daemon_->state() != QProcess::NotRunning) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(10000)) {
            daemon_->kill();
            daemon_->waitForFinished(5000);
        }
    }
    if (!socket_.isEmpty()) {
        if (hadServer_)
            qputenv("CUPS_SERVER", previousServer_);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
}

bool PrintSpooler::tool(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socket_);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool finished = p.waitForFinished(30000);
    lastOutput_ = QString::fromUtf8(p.readAll());
    if (!finished)
        lastOutput_ += QStringLiteral("[%1 did not finish: %2]").arg(program, p.errorString());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PrintSpooler::addQueue(const QString& name, const QString& device)
{
    if (outFolder_.isEmpty()) {
        lastOutput_ = QStringLiteral("cups-pdf cannot be used: %1").arg(outFolderWhy_);
        return false;
    }
    // The queue turns the job into PostScript for cups-pdf with poppler's
    // cairo renderer: the default one (Ghostscript) prints the same page but
    // turns its fonts into glyph drawings with no text map, and the tests
    // read the text back.
    return running_
        && tool(QStringLiteral("lpadmin"),
            { QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device, QStringLiteral("-P"),
                kCupsPdfPpd, QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo") })
        && tool(QStringLiteral("lpadmin"), { QStringLiteral("-d"), name });
}

bool PrintSpooler::addPdfQueue(const QString& name) { return addQueue(name, QStringLiteral("cups-pdf:/")); }

bool PrintSpooler::addBrokenQueue(const QString& name)
{
    // A port file that the backend, running as lp, may not open.
    const QString port = dir_.filePath(QStringLiteral("no-port"));
    if (!writeText(port, {}) || ::chmod(QFile::encodeName(port).constData(), 0) != 0)
        return false;
    return addQueue(name, QStringLiteral("parallel:") + port);
}

bool PrintSpooler::removeQueue(const QString& name)
{
    return running_ && tool(QStringLiteral("lpadmin"), { QStringLiteral("-x"), name });
}

bool PrintSpooler::stopQueue(const QString& name) { return running_ && tool(QStringLiteral("cupsdisable"), { name }); }

bool PrintSpooler::rejectJobs(const QString& name) { return running_ && tool(QStringLiteral("cupsreject"), { name }); }

int PrintSpooler::jobCount(const QString& name) const
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return n;
}

int PrintSpooler::unfinishedJobs(const QString& name) const
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

QString PrintSpooler::newToken()
{
    // Counted over the whole process: several tests may run in one.
    static int count = 0;
    return QStringLiteral("kq%1n%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

QString PrintSpooler::takeJobPdf(const QString& token, int ms)
{
    const QDir out(outFolder_);
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList found = out.entryList({ QStringLiteral("*%1*.pdf").arg(token) }, QDir::Files);
        if (!found.isEmpty()) {
            const QString from = out.filePath(found.first());
            // cups-pdf writes the file before the job counts as done; a size
            // that holds still for a moment is a finished file.
            const qint64 size = QFileInfo(from).size();
            QThread::msleep(200);
            if (size > 0 && QFileInfo(from).size() == size) {
                const QString to = dir_.filePath(found.first());
                if (!QFile::rename(from, to) && !(QFile::copy(from, to) && QFile::remove(from)))
                    return {};
                if (const QString keep = qEnvironmentVariable("KESTROVA_KEEP_PRINT_JOBS"); !keep.isEmpty()) {
                    QDir().mkpath(keep);
                    QFile::copy(to, QDir(keep).filePath(found.first()));
                }
                return to;
            }
        }
        QThread::msleep(100);
    } while (clock.elapsed() < ms);
    return {};
}

bool PrintSpooler::hasJob(const QString& token) const
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
        found = jobs[i].title && QString::fromLocal8Bit(jobs[i].title).contains(token);
    cupsFreeJobs(n, jobs);
    return found;
}

bool PrintSpooler::noJobPdf(const QString& token) const
{
    return QDir(outFolder_).entryList({ QStringLiteral("*%1*").arg(token) }, QDir::Files).isEmpty();
}

QString PrintSpooler::cupsPdfFolder(QString* why) { return cupsPdfFolders(kCupsPdfConf, why).out; }

CupsPdfFolders PrintSpooler::cupsPdfFolders(const QString& confPath, QString* why)
{
    QFile conf(confPath);
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (why)
            *why = QStringLiteral("%1 cannot be read (%2); printer-driver-cups-pdf is not installed")
                       .arg(confPath, conf.errorString());
        return {};
    }
    // cups-pdf's own defaults, used when the file sets no folder.
    CupsPdfFolders folders { QStringLiteral("/var/spool/cups-pdf/${USER}"),
        QStringLiteral("/var/spool/cups-pdf/SPOOL") };
    QTextStream in(&conf);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        static const QRegularExpression key(QStringLiteral("^(Out|Spool)\\s+(.+)$"));
        if (const auto m = key.match(line); m.hasMatch())
            (m.captured(1) == QLatin1String("Out") ? folders.out : folders.spool) = m.captured(2).trimmed();
    }
    const passwd* user = getpwuid(::geteuid());
    if (!user) {
        if (why)
            *why = QStringLiteral("the user running the tests has no entry in the password database");
        return {};
    }
    for (QString* folder : { &folders.out, &folders.spool }) {
        folder->replace(QStringLiteral("${HOME}"), QFile::decodeName(user->pw_dir));
        folder->replace(QStringLiteral("${USER}"), QFile::decodeName(user->pw_name));
        *folder = QDir::cleanPath(*folder);
    }
    return folders;
}

bool PrintSpooler::makeCupsPdfFolders(const QString& confPath, QString* why)
{
    const CupsPdfFolders folders = cupsPdfFolders(confPath, why);
    if (folders.out.isEmpty())
        return false;
    // As cups-pdf leaves them: its spool open to be walked through, the
    // output folder the user's own. mkpath takes a folder that is already
    // there (made by another test at the same moment) as made.
    const struct {
        const QString& path;
        mode_t mode;
    } wanted[] = { { folders.spool, 0751 }, { folders.out, 0700 } };
    for (const auto& w : wanted) {
        if (!QDir().mkpath(w.path) || ::chmod(QFile::encodeName(w.path).constData(), w.mode) != 0) {
            if (why)
                *why = QStringLiteral("cups-pdf's folder %1 could not be made: %2")
                           .arg(w.path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

QString PrintSpooler::errorLog(int chars) const
{
    QFile log(QDir(dir_.path()).filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("[the spooler's log cannot be read: %1]").arg(log.errorString());
    return QString::fromUtf8(log.readAll()).right(chars);
}

std::string PrintSpooler::whyNotPrinted(const QStringList& boxes, const QString& deviceError)
{
    QString why = QStringLiteral("boxes shown: [%1]").arg(boxes.join(QStringLiteral(" | ")));
    if (!deviceError.isEmpty())
        why += QStringLiteral("\nthe printer device: ") + deviceError;
    tool(QStringLiteral("lpstat"), { QStringLiteral("-l"), QStringLiteral("-p") });
    why += QStringLiteral("\nlpstat -l -p: ") + lastOutput_.trimmed();
    tool(QStringLiteral("lpstat"), { QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o") });
    why += QStringLiteral("\nlpstat -W all -o: ") + lastOutput_.trimmed();
    why += QStringLiteral("\nthe spooler's log ends: ") + errorLog();
    return why.toStdString();
}

PdfFacts pdfFacts(const QString& path)
{
    PdfFacts facts;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"),
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return facts;
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const auto pages
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    const auto size = QRegularExpression(
        QStringLiteral("^Page\\s+1 size:\\s+([\\d.]+) x ([\\d.]+)"), QRegularExpression::MultilineOption)
                          .match(info);
    const auto rot
        = QRegularExpression(QStringLiteral("^Page\\s+1 rot:\\s+(\\d+)"), QRegularExpression::MultilineOption)
              .match(info);
    if (!pages.hasMatch() || !size.hasMatch())
        return facts;
    facts.pages = pages.captured(1).toInt();
    facts.width = size.captured(1).toDouble();
    facts.height = size.captured(2).toDouble();
    if (rot.hasMatch() && rot.captured(1).toInt() % 180 == 90)
        std::swap(facts.width, facts.height);

    // Lines of text run along the sheet's long side when the words of
    // several letters on the first page are mostly longer across than
    // down, on a landscape sheet, or down than across, on a portrait one.
    QProcess words;
    words.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            path, QStringLiteral("-") });
    if (words.waitForFinished(30000) && words.exitCode() == 0) {
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">([^<]{4,})</word>"));
        int across = 0;
        int down = 0;
        for (auto it = word.globalMatch(QString::fromUtf8(words.readAllStandardOutput())); it.hasNext();) {
            const auto m = it.next();
            const double w = m.captured(3).toDouble() - m.captured(1).toDouble();
            const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
            (w > h ? across : down) += 1;
        }
        const bool sheetLandscape = facts.width > facts.height;
        facts.landscape = sheetLandscape ? across > down : down > across;
    }
    return facts;
}

QString pdfText(const QString& path, int page)
{
    QStringList args { QStringLiteral("-layout") };
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reportstest
