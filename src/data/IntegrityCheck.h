#pragma once
// SQLite's thorough check of every table file, in a thread of its own and
// over connections of its own, so that damage is found after a run that
// ended cleanly too without holding up the start: the windows read and
// write on as usual meanwhile.

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

struct sqlite3;

namespace data {

class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    // `directory` holds the table files.
    explicit IntegrityCheck(QString directory, QObject *parent = nullptr);
    ~IntegrityCheck() override; // stops a running check and waits for it
    IntegrityCheck(const IntegrityCheck &) = delete;
    IntegrityCheck &operator=(const IntegrityCheck &) = delete;

    void start();

signals:
    // Delivered in the thread the object lives in.
    void damageFound(const QString &tableName, const QString &filePath, const QString &finding);
    void finished();

private:
    void run();

    QString m_directory;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    sqlite3 *m_current = nullptr; // the connection being checked, for stopping
};

} // namespace data
