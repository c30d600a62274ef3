// SPDX-License-Identifier: LGPL-2.1-or-later
#include "edspeer.h"

// No Qt keywords are used here, but glib's headers would not mind them either.
#include <libebook-contacts/libebook-contacts.h>

#include <cstring>

namespace AmicorBench
{

namespace
{
// The peer's own warnings would be timed with it; what it tolerates is not at issue here.
void dropLog(const gchar *, GLogLevelFlags, const gchar *, gpointer)
{
}
} // namespace

qint64 parseWithEds(const QByteArray &content)
{
    static const guint handler = g_log_set_handler(
        "libebook-contacts",
        GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG), dropLog,
        nullptr);
    (void)handler;
    EVCard *card = e_vcard_new_from_string(content.constData());
    if (!card)
        return 0;
    qint64 bytes = 0;
    if (EVCardAttribute *fn = e_vcard_get_attribute(card, EVC_FN)) {
        gchar *value = e_vcard_attribute_get_value(fn);
        bytes += value ? qint64(std::strlen(value)) : 0;
        g_free(value);
    }
    for (GList *it = e_vcard_get_attributes(card); it; it = it->next) {
        auto *attribute = static_cast<EVCardAttribute *>(it->data);
        if (g_ascii_strcasecmp(e_vcard_attribute_get_name(attribute), EVC_EMAIL) != 0)
            continue;
        gchar *value = e_vcard_attribute_get_value(attribute);
        bytes += value ? qint64(std::strlen(value)) : 0;
        g_free(value);
    }
    g_object_unref(card);
    return bytes;
}

qint64 parseWithEds(const QList<QByteArray> &contents)
{
    qint64 bytes = 0;
    for (const QByteArray &content : contents)
        bytes += parseWithEds(content);
    return bytes;
}

} // namespace AmicorBench
