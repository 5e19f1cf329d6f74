// A real print spooler for the tests that print as users print: a CUPS
// scheduler (cupsd) of the test's own, with queues on the cups-pdf printer,
// so that every job goes through the spooler, its filters and a backend and
// lands as a PDF file that the test can read back.
//
// Each PrintSpooler runs its own cupsd, listening only on a socket in a
// temporary folder of its own, and points this process's CUPS client (Qt's
// printer list and the printer device alike) at that socket for its
// lifetime. Test programs that run side by side therefore never see each
// other's queues, and the machine's own spooler, if any, is left alone. What
// they do share is the folder where cups-pdf writes the jobs of this user:
// every job is told apart by a token of its own in its title, and taken out
// of that folder as soon as it is found.
//
// cupsd must be started as root (it runs the filters as the user lp and the
// cups-pdf backend as root). When it cannot start, running() is false and
// reason() says why; the tests skip then, and only then: a spooler that
// runs without cups-pdf fails the tests at their queue instead.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace reportstest {

// The folders cups-pdf writes into: the user's output folder ("Out") and
// its own spool ("Spool"), ${HOME} and ${USER} replaced.
struct CupsPdfFolders {
    QString out;
    QString spool;
};

class PrintSpooler {
public:
    // Starts cupsd and waits until it answers.
    PrintSpooler();
    // Ends cupsd and gives the CUPS client back its former server.
    ~PrintSpooler();
    PrintSpooler(const PrintSpooler&) = delete;
    PrintSpooler& operator=(const PrintSpooler&) = delete;

    bool running() const { return running_; }
    const QString& reason() const { return reason_; }

    // The queue on the cups-pdf printer, enabled, accepting jobs and made
    // the default: lpadmin -p NAME -E -v cups-pdf:/ -P CUPS-PDF_opt.ppd,
    // then lpadmin -d NAME. False (with the tool's words in lastOutput())
    // when the spooler refused.
    bool addPdfQueue(const QString& name);
    // A default queue whose backend fails as soon as it prints: the spooler
    // takes the job, then stops the queue with the job still waiting.
    bool addBrokenQueue(const QString& name);
    // lpadmin -x NAME: the spooler is left with no printer.
    bool removeQueue(const QString& name);
    // cupsdisable: the queue takes jobs but does not print them.
    bool stopQueue(const QString& name);
    // cupsreject: the queue refuses new jobs.
    bool rejectJobs(const QString& name);

    // The jobs of a queue the spooler knows of, finished or not, and those
    // not finished yet (pending, held, printing or stopped).
    int jobCount(const QString& name) const;
    int unfinishedJobs(const QString& name) const;

    // A token to put in a job's title; unique on this machine for the run.
    QString newToken();
    // Waits up to `ms` for the PDF of the job whose title holds `token`,
    // moves it out of cups-pdf's folder into the test's own and returns its
    // path; empty when none came. When KESTROVA_KEEP_PRINT_JOBS names a
    // folder, a copy is left there too.
    QString takeJobPdf(const QString& token, int ms = 20000);
    // True when no PDF with `token` in its name is in cups-pdf's folder.
    bool noJobPdf(const QString& token) const;
    // True when the spooler knows of a job, on any queue and in any state,
    // whose title holds `token`. Without one no PDF of it can ever come, so
    // noJobPdf then needs no waiting.
    bool hasJob(const QString& token) const;

    // Where cups-pdf writes the jobs of the user running the tests: the
    // "Out" folder of /etc/cups/cups-pdf.conf with ${HOME} and ${USER}
    // replaced (its own default when the file sets none). Empty, with why in
    // `why`, when the file cannot be read.
    static QString cupsPdfFolder(QString* why = nullptr);
    // Both folders as the cups-pdf configuration `confPath` sets them (its
    // own defaults where it sets none); empty, with why, when it cannot be
    // read.
    static CupsPdfFolders cupsPdfFolders(const QString& confPath, QString* why = nullptr);
    // Makes both folders, when they are not there already, as cups-pdf
    // would on its first job. False, with why, when one could not be made.
    static bool makeCupsPdfFolders(const QString& confPath, QString* why = nullptr);

    // The end of the spooler's own log: why its backends failed a job.
    QString errorLog(int chars = 2000) const;
    // Why a print that should have come out did not, for a test's failure
    // message: the boxes the user was shown, the printer device's own error,
    // the queues' state as lpstat tells it and the end of the spooler's log.
    std::string whyNotPrinted(const QStringList& boxes, const QString& deviceError = {});

    const QString& lastOutput() const { return lastOutput_; }

private:
    bool addQueue(const QString& name, const QString& device);
    bool tool(const QString& program, const QStringList& args);
    bool start();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString socket_;
    QString outFolder_;
    QString outFolderWhy_; // why outFolder_ is empty
    QString reason_;
    QString lastOutput_;
    QByteArray previousServer_;
    bool hadServer_ = false;
    bool running_ = false;
};

// Page count and page size (points, as viewed: the page's turn applied) of
// a PDF file, read with pdfinfo; pages is -1 when it cannot be read. A
// landscape job on a printer's portrait paper comes out turned on the
// sheet, so whether it printed landscape is read from its text: `landscape`
// is true when the lines of the first page run along the sheet's long side.
struct PdfFacts {
    int pages = -1;
    double width = 0;
    double height = 0;
    bool landscape = false;
};
PdfFacts pdfFacts(const QString& path);
// The text of a PDF file (pdftotext, layout kept), or of one page of it.
QString pdfText(const QString& path, int page = 0);

} // namespace reportstest
