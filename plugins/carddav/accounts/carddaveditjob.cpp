// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddaveditjob.h"

#include "carddavengine_p.h"

namespace Amicor
{
class CardDavEditJobPrivate
{
public:
    CardDavEngine::Edit operation;
    QString uri;
    QByteArray vcard;
    QUrl addressBook;
    QString copyUri;
};

CardDavEditJob::CardDavEditJob(int operation, const QString &uri, const QByteArray &vcard, const QUrl &addressBook,
                               QObject *parent)
    : VxJob(parent)
    , d(new CardDavEditJobPrivate{CardDavEngine::Edit(operation), uri, vcard, addressBook, {}})
{
}

CardDavEditJob::~CardDavEditJob() = default;

CardDavEditJob *CardDavEditJob::addCard(const QByteArray &vcard, const QUrl &addressBook, QObject *parent)
{
    return new CardDavEditJob(CardDavEngine::AddCard, QString(), vcard, addressBook, parent);
}

CardDavEditJob *CardDavEditJob::changeCard(const QString &uri, const QByteArray &vcard, QObject *parent)
{
    return new CardDavEditJob(CardDavEngine::ChangeCard, uri, vcard, QUrl(), parent);
}

CardDavEditJob *CardDavEditJob::removeCard(const QString &uri, QObject *parent)
{
    return new CardDavEditJob(CardDavEngine::RemoveCard, uri, QByteArray(), QUrl(), parent);
}

void CardDavEditJob::start()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            CardDavEngine::instance()->edit(d->operation, d->uri, d->vcard, d->addressBook, this,
                                            [this](int error, const QString &text, const QString &uri, const QString &copyUri) {
                                                if (!uri.isEmpty())
                                                    d->uri = uri;
                                                d->copyUri = copyUri;
                                                setError(error);
                                                setErrorDetails(text);
                                                emitResult();
                                            });
        },
        Qt::QueuedConnection);
}

QString CardDavEditJob::uri() const
{
    return d->uri;
}

QString CardDavEditJob::copyUri() const
{
    return d->copyUri;
}
} // namespace Amicor

#include "moc_carddaveditjob.cpp"
