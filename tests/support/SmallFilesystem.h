#pragma once
// A small file system of its own (tmpfs) for a test: full disks, full inode
// tables and read-only file systems are real there, not simulated. Mounting
// needs root; available() tells whether it worked, so a test can skip.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallFilesystem {
public:
    // `kilobytes` of space and at most `inodes` files and directories.
    SmallFilesystem(int kilobytes, int inodes)
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,nr_inodes=" + QByteArray::number(inodes)
                                   + ",mode=0777";
        m_mounted = m_dir.isValid()
                    && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData())
                           == 0;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool available() const { return m_mounted; }
    // With the trailing separator, like ProgramDir.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return path() + name; }

    // Fills every free block with one file.
    void fillSpace() const
    {
        const int fd = ::open(QFile::encodeName(file(QStringLiteral("fill-space"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0644);
        const QByteArray block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        // The last partial block too.
        while (fd >= 0 && ::write(fd, block.constData(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Uses up every free inode with empty files.
    void fillInodes() const
    {
        for (int i = 0;; ++i) {
            const int fd = ::open(QFile::encodeName(file(QStringLiteral("fill-inode-%1").arg(i))).constData(),
                                  O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                break;
            ::close(fd);
        }
    }
    bool remountReadOnly() const
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
               == 0;
    }
    bool remountWritable() const
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
