// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Helpers for the tests of the QML module: vCard files in the sandboxed data folder and
// QML documents created from text.

#include <testfiles.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QBuffer>
#include <QtCore/QStandardPaths>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

namespace QmlTest
{
//! The folder the vCard source reads: "amicorvcard" in the (sandboxed) data location.
inline QString cardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/amicorvcard");
}

//! A picture of \a size in \a color with a white disc, easy to tell apart when rendered.
inline QImage picture(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    const int side = qMin(size.width(), size.height()) / 2;
    painter.drawEllipse(QRect(QPoint(), QSize(side, side)).translated(size.width() / 2 - side / 2, size.height() / 2 - side / 2));
    return image;
}

struct Card {
    QByteArray name;
    QList<QByteArray> emails;
    QList<QByteArray> phones;
    QImage photo;
    //! More lines of the card as they are, each ended by "\r\n".
    QByteArray lines = {};

    QByteArray text() const
    {
        QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name + ";;;;\r\n" + lines;
        for (const QByteArray &email : emails)
            text += "EMAIL;TYPE=INTERNET:" + email + "\r\n";
        for (const QByteArray &phone : phones)
            text += "TEL;TYPE=CELL:" + phone + "\r\n";
        if (!photo.isNull()) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            photo.save(&png, "PNG");
            text += "PHOTO;ENCODING=b;TYPE=PNG:" + png.data().toBase64() + "\r\n";
        }
        return text + "END:VCARD\r\n";
    }
};

//! Writes \a card as \a fileName into the vCard folder.
[[nodiscard]] inline bool writeCard(const QString &fileName, const Card &card)
{
    return writeFile(cardFolder() + QLatin1Char('/') + fileName, card.text());
}

//! Creates the QML document \a qml in \a engine; null (with the errors logged) if it fails.
inline QObject *create(QQmlEngine &engine, const QByteArray &qml, QObject *parent = nullptr)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///test.qml")));
    QObject *object = component.create();
    if (!object)
        qWarning().noquote() << component.errorString();
    else if (parent)
        object->setParent(parent);
    return object;
}

//! The value of \a role in the first top-level row of \a model whose display text is \a name.
inline QVariant rowData(const QAbstractItemModel *model, const QString &name, int role)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == name)
            return index.data(role);
    }
    return {};
}
} // namespace QmlTest
