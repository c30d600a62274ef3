// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace AmicorBench
{

/*!
    Makes address books of generated vCard files, the same for the same options on every
    machine: each card depends only on the seed and its number.

    Cards are as rich as those of real address books, about 0.6 KiB of text each: names
    with non-ASCII letters, a UID and a REV, one to three e-mail addresses and phone
    numbers, mostly an organisation with a title, an address and a note with escaped
    separators, sometimes a birthday and categories, and the X- properties address book
    programs add (X-ABUID, X-SOCIALPROFILE, X-JABBER, ...). About one card in twenty
    embeds a JPEG photo of about 10 KB (or of photoKiB, for books of camera photos; the
    photo line is the only part that differs between a tree with and without photos), and
    about one in ten repeats the name of an earlier card.
*/
class CardGenerator
{
public:
    enum class Version {
        V21,
        V30,
        V40,
        Mixed, //!< mostly 3.0, every tenth card 2.1 and every tenth 4.0
    };

    struct Options {
        int count = 1000;
        Version version = Version::V30;
        bool photos = true;
        //! The size of each photo's JPEG file in KiB, about; 0 for the phones' small ones (about 10 KB).
        int photoKiB = 0;
        //! Cards per folder; 0 puts every card straight into the root folder.
        int cardsPerFolder = 250;
        quint32 seed = 20240611;
    };

    struct Summary {
        int cards = 0;
        int photos = 0;
        int duplicateNames = 0;
        int folders = 0;
        qint64 bytes = 0;
        qint64 photoBytes = 0; //!< encoded JPEG bytes, before Base64
    };

    explicit CardGenerator(const Options &options);

    const Options &options() const { return m_options; }

    //! The file of card \a i, relative to the root of the tree.
    QString relativePath(int i) const;
    //! The content of card \a i.
    QByteArray card(int i) const;
    //! The formatted name of card \a i.
    QString formattedName(int i) const;
    //! Whether card \a i embeds a photo (also in a tree made without photos).
    bool hasPhoto(int i) const;

    //! Writes every card below \a root, which must not exist yet; false with a warning on failure.
    bool writeTree(const QString &root, Summary *summary = nullptr) const;

    /*!
        The root of a tree of these options below \a cacheFolder, written on first use and
        taken as it is afterwards. A tree is complete only once its stamp file is written,
        so an interrupted run writes it again. Empty on failure.
    */
    QString cachedTree(const QString &cacheFolder, Summary *summary = nullptr) const;

    //! A name for a tree of these options, usable as a folder name.
    QString treeName() const;

    static bool parseVersion(const QString &text, Version *version);
    static QString versionName(Version version);

private:
    struct Person {
        QString given;
        QString family;
        QString additional;
    };

    Person personOf(int i, int depth = 0) const;
    Version versionOf(int i) const;
    QByteArray photo(int i) const;

    Options m_options;
    mutable QList<QByteArray> m_photoPool;
};

} // namespace AmicorBench
