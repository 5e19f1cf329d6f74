// Print jobs on CUPS queues: the job's PDF file, its hand-over and its
// following.
#include "platform/kit/printjob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>

#include <cups/cups.h>

namespace kit {

namespace {

// A CUPS destination as Qt names it: the queue, or "queue/instance".
struct CupsQueue {
    QByteArray name;
    QByteArray instance;

    explicit CupsQueue(const QString& id)
        : name(id.section(QLatin1Char('/'), 0, 0).toLocal8Bit())
        , instance(id.section(QLatin1Char('/'), 1).toLocal8Bit())
    {
    }
};

QString cupsError() { return QString::fromLocal8Bit(cupsLastErrorString()); }

// Whether the queue can take a job now, straight from the spooler (not from
// a cached list), with why not in words.
struct QueueCheck {
    enum State { Ready, Unknown, Stopped, Rejecting } state = Ready;
    QString why;
};

QueueCheck checkQueue(const CupsQueue& q)
{
    const QString name = QString::fromLocal8Bit(q.name);
    cups_dest_t* dest = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, q.name.constData(), q.instance.isEmpty() ? nullptr : q.instance.constData());
    if (!dest)
        return { QueueCheck::Unknown,
            QStringLiteral("the spooler does not know the queue %1: %2").arg(name, cupsError()) };
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    QueueCheck check;
    if (state && std::atoi(state) == IPP_PSTATE_STOPPED)
        check = { QueueCheck::Stopped, QStringLiteral("the queue %1 is stopped").arg(name) };
    else if (accepting && std::strcmp(accepting, "true") != 0)
        check = { QueueCheck::Rejecting, QStringLiteral("the queue %1 is not accepting jobs").arg(name) };
    cupsFreeDests(1, dest);
    return check;
}

// The state of a job (IPP_JSTATE_...), asked of the spooler for that job
// alone; 0 when the spooler no longer knows it (its history is not kept),
// -1 when it did not answer.
int jobState(int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"); // frees the request
    if (!response)
        return -1;
    int state = -1;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        state = ippGetInteger(a, 0);
    else if (ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND)
        state = 0;
    ippDelete(response);
    return state;
}

// Time between two looks at a job being followed.
constexpr int kJobPollMs = 100;

} // namespace

bool printOnCupsQueue(const QString& queueId, const QString& document, const QPageLayout& layout, int resolution,
    const JobPainter& paint, int followMs, QString& error)
{
    const CupsQueue queue(queueId);
    if (const QueueCheck check = checkQueue(queue); check.state != QueueCheck::Ready) {
        error = check.why;
        return false;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary folder for the job: %1").arg(dir.errorString());
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageLayout(layout);
        writer.setResolution(resolution);
        writer.setTitle(document);
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = QStringLiteral("the job's file could not be written");
            return false;
        }
        const bool ok = paint(painter, writer);
        if (!painter.end() || !ok) {
            error = QStringLiteral("the job's file could not be written");
            return false;
        }
    }

    const QByteArray file = QFile::encodeName(path);
    const int job = cupsPrintFile2(
        CUPS_HTTP_DEFAULT, queue.name.constData(), file.constData(), document.toUtf8().constData(), 0, nullptr);
    if (job <= 0) {
        error = QStringLiteral("the spooler refused the job: %1").arg(cupsError());
        return false;
    }

    // Follow the job until it is done, fails, or the time is up.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int state = jobState(job);
        if (state == IPP_JSTATE_COMPLETED || state == 0)
            return true;
        if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            error = QStringLiteral("job %1 was %2 by the spooler")
                        .arg(job)
                        .arg(state == IPP_JSTATE_STOPPED       ? QStringLiteral("stopped")
                                : state == IPP_JSTATE_CANCELED ? QStringLiteral("cancelled")
                                                               : QStringLiteral("aborted"));
            return false;
        }
        if (const QueueCheck check = checkQueue(queue); check.state == QueueCheck::Stopped) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.name.constData(), job, 0);
            error = QStringLiteral("%1 before job %2 was printed; the job was cancelled").arg(check.why).arg(job);
            return false;
        }
        // Still pending or printing on a running queue (or the spooler is
        // slow to answer): it is in the spooler's hands.
        if (clock.elapsed() >= followMs)
            return true;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kJobPollMs);
    }
}

} // namespace kit
