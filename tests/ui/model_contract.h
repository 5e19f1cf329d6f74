// Watches an item model with QAbstractItemModelTester for as long as it
// lives and keeps what the tester complains of, so a test can fail on it
// instead of the program aborting.
#pragma once

#include <QAbstractItemModelTester>
#include <QStringList>
#include <memory>

class ModelContract {
public:
    explicit ModelContract(QAbstractItemModel* model)
    {
        complaints().clear();
        previous() = qInstallMessageHandler(collect);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelContract()
    {
        tester_.reset();
        qInstallMessageHandler(previous());
    }
    ModelContract(const ModelContract&) = delete;
    ModelContract& operator=(const ModelContract&) = delete;

    // What the tester has said so far, one line per complaint.
    static QString said() { return complaints().join(u'\n'); }

private:
    static QStringList& complaints()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg)
            complaints().append(message);
        else if (previous())
            previous()(type, context, message);
    }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};
