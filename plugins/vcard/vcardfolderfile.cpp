// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfolderfile.h"

#include "amicorvcard.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <new>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using ReadResult = VCardFolderFile::ReadResult;

bool isWithin(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Whether the kernel walks a path without links in one call (openat2(), Linux 5.6): a
// seccomp filter or an older kernel refuses it, and then it is not tried again.
std::atomic<bool> s_walkInKernel{true};

/*
    Opens \a relative below the open folder \a root in one call, with \a flags, following
    no link on the way (nor \a relative itself). -2 when the kernel can't, and the caller
    must walk it itself.
*/
int openBeneath(int root, const QByteArray &relative, int flags)
{
    if (!s_walkInKernel.load(std::memory_order_relaxed))
        return -2;
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = int(::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)) {
        s_walkInKernel.store(false, std::memory_order_relaxed);
        return -2;
    }
    return fd;
}

/*
    Opens \a components one below the other, starting at the folder \a path (which may
    itself be a link: the vCard folder may live elsewhere), never following a link
    below it. -1 with errno set when a component is missing, no folder or a link.
*/
int openFolders(const QString &path, const QStringList &components, bool make)
{
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A card is read in a handful of system calls, not two per folder on its way.
    if (fd >= 0 && !make && !components.isEmpty()) {
        const int folder = openBeneath(fd, QFile::encodeName(components.join(QLatin1Char('/'))), O_RDONLY | O_DIRECTORY);
        if (folder != -2) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return folder;
        }
    }
    for (const QString &component : components) {
        if (fd < 0)
            break;
        const QByteArray name = QFile::encodeName(component);
        int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make && (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        fd = next;
        errno = error;
    }
    return fd;
}

// The whole content of the open file \a fd, which must be a regular file. Warns of
// nothing: the scan's workers call it, and the warnings belong on the monitor's thread.
ReadResult readDescriptorQuietly(int fd, QByteArray &content, struct stat *statusOut = nullptr)
{
    struct stat ownStatus;
    struct stat &status = statusOut ? *statusOut : ownStatus;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return ReadResult::Unopenable;
    if (status.st_size > VCardFolderFile::maxCardFileSize)
        return ReadResult::TooLarge; // sparse files claim any size: never allocate by it unchecked

    // One read() by the size fstat() gave, on a plain descriptor: for thousands of small
    // files QFile's own checks would cost more system calls than the reading. A size of
    // 0 may be a file that doesn't know its size: then read to the end, within the cap.
    const qsizetype expected = qsizetype(status.st_size);
    try {
        QByteArray data(expected > 0 ? expected : 4096, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            if (done == data.size()) {
                if (done > VCardFolderFile::maxCardFileSize)
                    return ReadResult::TooLarge;
                data.resize(qMin(data.size() * 2, qsizetype(VCardFolderFile::maxCardFileSize + 1)));
            }
            const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return ReadResult::Unopenable;
            }
            done += got;
            // A file that grows meanwhile is being written to, and its report reads it again.
            if (got == 0 || (expected > 0 && done >= expected))
                break;
        }
        data.truncate(done);
        content = std::move(data);
    } catch (const std::bad_alloc &) {
        return ReadResult::OutOfMemory;
    }
    return ReadResult::Read;
}

ReadResult readDescriptor(int fd, const QString &path, QByteArray &content)
{
    const ReadResult result = readDescriptorQuietly(fd, content);
    VCardFolderFile::warnUnread(result, path);
    return result;
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}
} // namespace

VCardFolderFile::VCardFolderFile(const QString &path, bool makeFolders)
{
    const QString root = AmicorVCard::vcardsLocation();
    m_path = QDir::cleanPath(path);
    if (!isWithin(m_path, root))
        return;
    QStringList components = m_path.mid(root.size() + 1).split(QLatin1Char('/'));
    const QString name = components.takeLast();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    m_name = QFile::encodeName(name);

    m_folder = openFolders(root, components, makeFolders);
    if (m_folder >= 0 || (errno != ELOOP && errno != ENOTDIR))
        return;

    // A link on the way: its resolved form, if that stays inside, is walked link-free.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(QFileInfo(m_path).absolutePath()).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalFolder.isEmpty())
        return;
    if (canonicalFolder == canonicalRoot)
        m_folder = openFolders(canonicalRoot, {}, false);
    else if (isWithin(canonicalFolder, canonicalRoot))
        m_folder = openFolders(canonicalRoot, canonicalFolder.mid(canonicalRoot.size() + 1).split(QLatin1Char('/')), false);
}

VCardFolderFile::~VCardFolderFile()
{
    closeDescriptor(m_folder);
}

VCardFolderFile::ReadResult VCardFolderFile::read(QByteArray &content) const
{
    if (!isValid())
        return ReadResult::Unopenable;
    const int fd = ::openat(m_folder, m_name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Unopenable;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    return readDescriptor(fd, m_path, content);
}

VCardFolderFile::ReadResult VCardFolderFile::readInTree(const QString &path, QByteArray &content)
{
    // The common case in one walk: the file opened from the vCard folder, no link on the
    // way. A link, or a kernel that can't, takes the component-wise way with its rules.
    const QString root = AmicorVCard::vcardsLocation();
    const QString cleanPath = QDir::cleanPath(path);
    if (!isWithin(cleanPath, root))
        return ReadResult::Unopenable;
    const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return ReadResult::Unopenable;
    const int fd = openBeneath(folder, QFile::encodeName(cleanPath.mid(root.size() + 1)), O_RDONLY | O_NONBLOCK);
    const int error = errno;
    ::close(folder);
    if (fd == -2 || (fd < 0 && (error == ELOOP || error == ENOTDIR)))
        return VCardFolderFile(cleanPath).read(content);
    if (fd < 0)
        return ReadResult::Unopenable;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    return readDescriptor(fd, cleanPath, content);
}

VCardFolderFile::ReadResult VCardFolderFile::readFile(const QString &path, QByteArray &content)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Unopenable;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    return readDescriptorQuietly(fd, content);
}

VCardFolderFile::ReadResult VCardFolderFile::readFileAt(int folder, const QByteArray &name, QByteArray &content,
                                                       struct stat *status)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Unopenable;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    return readDescriptorQuietly(fd, content, status);
}

void VCardFolderFile::warnUnread(ReadResult result, const QString &path)
{
    switch (result) {
    case ReadResult::Read:
    case ReadResult::Unopenable: // the caller knows whether a missing file is worth a word
        break;
    case ReadResult::TooLarge:
        qWarning() << "skipping a card file larger than 128 MiB:" << path;
        break;
    case ReadResult::OutOfMemory:
        qWarning() << "not enough memory to read:" << path;
        break;
    }
}

bool VCardFolderFile::writeAside(const QByteArray &content, int mode, QByteArray &tempName) const
{
    // Hidden and without a card's ending: neither the scan nor the watcher reads it.
    const QByteArray stem = '.' + m_name + '.';
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // Always seven letters and digits: the scan tells its leftovers by that.
        tempName = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(7, '0');
        fd = ::openat(m_folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode >= 0 ? mode : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return false;
    // A kept mode is set again: the umask narrowed the one given to openat().
    const bool written = writeAll(fd, content) && (mode < 0 || ::fchmod(fd, mode_t(mode)) == 0) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlinkat(m_folder, tempName.constData(), 0);
        return false;
    }
    return true;
}

bool VCardFolderFile::replace(const QByteArray &content) const
{
    struct stat status;
    if (!isValid() || ::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode)) {
        return false;
    }
    QByteArray tempName;
    if (!writeAside(content, int(status.st_mode & 07777), tempName))
        return false;
    if (::renameat(m_folder, tempName.constData(), m_folder, m_name.constData()) == 0)
        return true;
    ::unlinkat(m_folder, tempName.constData(), 0);
    return false;
}

bool VCardFolderFile::create(const QByteArray &content) const
{
    if (!isValid())
        return false;
    QByteArray tempName;
    if (!writeAside(content, -1, tempName))
        return false;
    auto removeTemp = qScopeGuard([&] { ::unlinkat(m_folder, tempName.constData(), 0); });
    if (::renameat2(m_folder, tempName.constData(), m_folder, m_name.constData(), RENAME_NOREPLACE) == 0) {
        removeTemp.dismiss();
        return true;
    }
    // File systems without RENAME_NOREPLACE: a hard link never replaces either.
    return errno == EINVAL && ::linkat(m_folder, tempName.constData(), m_folder, m_name.constData(), 0) == 0;
}

bool VCardFolderFile::remove() const
{
    struct stat status;
    if (!isValid() || ::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A link is removed only when it leads to a card inside: one leading out is no
    // card of this folder, whatever its name.
    if (S_ISLNK(status.st_mode)) {
        const QString target = QFileInfo(m_path).canonicalFilePath();
        if (!isWithin(target, QFileInfo(AmicorVCard::vcardsLocation()).canonicalFilePath()))
            return false;
    }
    return ::unlinkat(m_folder, m_name.constData(), 0) == 0;
}
