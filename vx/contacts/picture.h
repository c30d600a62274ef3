// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace VxContacts
{
class PicturePrivate;

/*!
    A photo or logo of an address-book entry: either a link (url()) or the image file
    itself, kept as its encoded bytes (rawData(), for example a JPEG file) together with
    its format (type(), for example "JPEG").

    The bytes are decoded into an image only when data() is called, and the decoded
    image is not kept: an address book of thousands of entries holds only the compressed
    files. Comparing two pictures compares bytes, link and format, never pixels. Use it on
    any thread, one copy per thread.
*/
class VXCONTACTS_EXPORT Picture
{
    Q_GADGET
    //! The link (see url()).
    Q_PROPERTY(QString url READ url WRITE setUrl)
    //! The image format (see type()).
    Q_PROPERTY(QString type READ type WRITE setType)
    //! Whether the picture holds its bytes (see isIntern()).
    Q_PROPERTY(bool intern READ isIntern)
    //! Whether it holds nothing (see isEmpty()).
    Q_PROPERTY(bool empty READ isEmpty)
public:
    //! An empty picture.
    Picture();
    //! A linked picture.
    explicit Picture(const QString &url, const QString &type = QString());
    //! An embedded picture from the encoded image file \a rawData.
    Picture(const QByteArray &rawData, const QString &type);

    //! True when the picture holds image bytes rather than a link.
    bool isIntern() const;
    //! True when it holds neither bytes nor a link.
    bool isEmpty() const;

    //! The link of a linked picture; empty for an embedded one.
    QString url() const;
    //! Makes the picture a link; drops any embedded bytes.
    void setUrl(const QString &url);
    //! Makes the picture a link to an image of the format \a type; drops any embedded bytes.
    void setUrl(const QString &url, const QString &type);

    //! The encoded image file of an embedded picture; empty for a link.
    QByteArray rawData() const;
    //! Makes the picture embedded; drops any link.
    void setRawData(const QByteArray &rawData, const QString &type);

    //! The image format in upper case, as vCard 3.0 writes it ("JPEG", "PNG", "GIF").
    QString type() const;
    //! Sets the image format, as type() gives it ("JPEG").
    void setType(const QString &type);

    /*!
        Decodes the embedded bytes. Returns a null image for a link, an empty picture
        or bytes that are no image Qt can read.
    */
    QImage data() const;
    //! Embeds \a image, encoded as PNG.
    void setData(const QImage &image);

    //! Equal bytes, link and format.
    bool operator==(const Picture &other) const;
    //! Not operator==().
    bool operator!=(const Picture &other) const { return !(*this == other); }

    //! Shares the picture of \a other.
    Picture(const Picture &other);
    //! Takes the picture of \a other.
    Picture(Picture &&other) noexcept;
    //! Shares the picture of \a other.
    Picture &operator=(const Picture &other);
    //! Takes the picture of \a other.
    Picture &operator=(Picture &&other) noexcept;
    ~Picture();
    //! Swaps this picture with \a other.
    void swap(Picture &other) noexcept { d.swap(other.d); }

private:
    // Null for the empty picture, which most entries have: one word in every entry.
    QSharedDataPointer<PicturePrivate> d;
};

} // namespace VxContacts

Q_DECLARE_SHARED(VxContacts::Picture)
Q_DECLARE_METATYPE(VxContacts::Picture)
