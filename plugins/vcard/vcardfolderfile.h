// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct stat;

/*!
    One file of the vCard folder, reached through descriptors: the folder that holds it
    is opened component by component below the vCard folder, none of them followed if it
    is a symbolic link, and every later step works relative to that descriptor. The
    folder checked is thus the folder changed, even while a subfolder is swapped for a
    link to somewhere else (a synced or shared folder can do that at any moment). Where the
    kernel can, the walk is one call (openat2() with RESOLVE_NO_SYMLINKS), which refuses a
    link on the way just as the walk component by component does. Nothing is kept open
    beyond the object, so that no descriptor outlives a rename of its folder out of the
    tree.

    A path that passes through a link inside the tree (sub/up -> ..) is walked along its
    resolved form instead, if that still lies inside the vCard folder; the walk itself
    never follows a link either.

    Writes go to a hidden file beside the target first and are renamed into place, so
    that a failed write (a full disk) leaves the previous content, or nothing, behind.
*/
class VCardFolderFile
{
public:
    enum class ReadResult {
        Read,
        Unopenable,  //!< missing, no regular file, or unreadable
        TooLarge,    //!< larger than maxCardFileSize
        OutOfMemory, //!< no memory for its content
    };

    //! No card file comes near this; a larger one is not read at all.
    static constexpr qint64 maxCardFileSize = qint64(128) << 20;

    /*!
        Opens the folder of \a path, an absolute path inside the vCard folder. With
        \a makeFolders, missing folders on the way are made.
    */
    explicit VCardFolderFile(const QString &path, bool makeFolders = false);
    ~VCardFolderFile();
    Q_DISABLE_COPY_MOVE(VCardFolderFile)

    //! True when the path lies inside the vCard folder and its folder could be opened.
    bool isValid() const { return m_folder >= 0; }
    QString path() const { return m_path; }

    //! Reads the file, if it is a regular file (a link is not followed).
    [[nodiscard]] ReadResult read(QByteArray &content) const;
    //! Replaces the content of the existing file, keeping its permissions.
    [[nodiscard]] bool replace(const QByteArray &content) const;
    //! Makes the file with \a content; false, touching nothing, when the name is taken.
    [[nodiscard]] bool create(const QByteArray &content) const;
    //! Removes the file (a link itself, never what it leads to).
    [[nodiscard]] bool remove() const;

    /*!
        Reads the regular file \a path inside the vCard folder as read() does, without
        keeping its folder open: in one walk of the path where the kernel can (openat2()),
        so that reading every card of the book costs a few system calls each. Any thread
        may call it.
    */
    [[nodiscard]] static ReadResult readInTree(const QString &path, QByteArray &content);
    /*!
        Reads the regular file \a path, links followed, as the folder scan reads cards.
        Opened without blocking: a FIFO put in a card's place would block the thread.
        Warns of nothing, so that any thread may call it: pass the result to warnUnread()
        on the thread whose warnings tell the user.
    */
    [[nodiscard]] static ReadResult readFile(const QString &path, QByteArray &content);
    /*!
        Reads the regular file \a name of the open folder \a folder, as readFile() does;
        \a status, if given, receives the file's status as it was opened.
    */
    [[nodiscard]] static ReadResult readFileAt(int folder, const QByteArray &name, QByteArray &content,
                                               struct stat *status = nullptr);
    //! The warning that read() gives for \a result of \a path, if any.
    static void warnUnread(ReadResult result, const QString &path);

private:
    //! Writes a hidden file beside the target; \a mode -1 takes the umask's default.
    [[nodiscard]] bool writeAside(const QByteArray &content, int mode, QByteArray &tempName) const;

    QString m_path;
    QByteArray m_name; //!< the file's name in its folder, as bytes
    int m_folder = -1; //!< descriptor of the file's folder
};
