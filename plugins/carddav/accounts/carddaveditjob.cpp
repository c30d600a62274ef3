// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddaveditjob.h"

#include "carddavengine_p.h"

#include <vxjob_p.h>

namespace Amicor
{
// Carries the arguments of one edit from the factory functions to the shared engine and its
// outcome back. The factories fill the private object, start() hands its contents to
// CardDavEngine::edit() on the event loop, and the callback stores URIs and error before it emits
// the result. The job itself sends nothing and checks nothing.
class CardDavEditJobPrivate : public VxJobPrivate
{
public:
    CardDavEditJobPrivate(CardDavEngine::Edit operation, const QString &uri, const QByteArray &vcard, const QUrl &addressBook)
        : operation(operation)
        , uri(uri)
        , vcard(vcard)
        , addressBook(addressBook)
    {
    }

    CardDavEngine::Edit operation;
    QString uri;
    QByteArray vcard;
    QUrl addressBook;
    QString copyUri;
};

// The operation travels as int because the class's header does not declare CardDavEngine::Edit;
// only the factories below call this, each with a value of that enum.
CardDavEditJob::CardDavEditJob(int operation, const QString &uri, const QByteArray &vcard, const QUrl &addressBook,
                               QObject *parent)
    : VxJob(*new CardDavEditJobPrivate(CardDavEngine::Edit(operation), uri, vcard, addressBook), parent)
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
            // The job is also the context: edit() guards it with a QPointer and skips the callback
            // when the job is gone.
            CardDavEngine::instance()->edit(d_func()->operation, d_func()->uri, d_func()->vcard, d_func()->addressBook, this,
                                            [this](int error, const QString &text, const QString &uri, const QString &copyUri) {
                                                // A failed edit may report no URI; the one given
                                                // then stays, so uri() still names the card asked
                                                // for.
                                                if (!uri.isEmpty())
                                                    d_func()->uri = uri;
                                                d_func()->copyUri = copyUri;
                                                setError(error);
                                                setErrorDetails(text);
                                                // Comes last, since receivers of the result read the
                                                // URIs and the error.
                                                emitResult();
                                            });
        },
        Qt::QueuedConnection);
}

QString CardDavEditJob::uri() const
{
    return d_func()->uri;
}

QString CardDavEditJob::copyUri() const
{
    return d_func()->copyUri;
}
} // namespace Amicor

#include "moc_carddaveditjob.cpp"
