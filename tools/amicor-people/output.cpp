// SPDX-License-Identifier: LGPL-2.1-or-later
#include "output.h"

#include "poolbatches.h"
#include "tableformatter.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QJsonDocument>

#include <cstdio>

// Collects what the commands report and writes it as text or JSON. Text records go straight to the
// stream, or into a table when a terminal is watching, because column widths are known only once a
// listing is complete; the next listing, a details view or finish() writes that table out. JSON
// listings and objects gather in memory and become one document in finish(), while events bypass
// it and are written as they come. A caller therefore has to end with finish(), which also reports
// write errors and prints the summaries.
Output::Output(Form form, bool terminal)
    : m_form(form)
    , m_terminal(terminal)
    , m_out(stdout)
{
}

Output::~Output() = default;

bool Output::redirect(const QString &path, QString *error)
{
    // Written aside and renamed at finish(): an interrupted run leaves the earlier file
    // (perhaps the user's only backup) as it was, never an empty or a half one.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        *error = file->errorString();
        return false;
    }
    flushChunks();
    m_out.flush();
    m_out.setDevice(file.get());
    m_file = std::move(file);
    m_terminal = false;
    return true;
}

void Output::discardFile()
{
    if (!m_file)
        return;
    m_chunk.clear();
    m_out.setDevice(nullptr);
    m_file->cancelWriting();
    m_file.reset();
}

void Output::beginList(const QString &key, const QStringList &headers)
{
    beginList(key, headers, QString());
}

void Output::beginList(const QString &key, const QStringList &headers, const QString &statusLine)
{
    flushTable();
    m_listKey = key;
    if (m_form == Form::Json) {
        openKey(key);
        writeChunked("[");
        m_inList = true;
        m_listEmpty = true;
        return;
    }
    if (!statusLine.isNull())
        m_out << escaped(statusLine) << '\n';
    if (m_terminal)
        m_table.reset(new TableFormatter(headers));
}

QString Output::shownCell(const QString &cell) const
{
    const QString shown = m_terminal && !m_elidedPrefix.isEmpty() && cell.startsWith(m_elidedPrefix) ? cell.mid(m_elidedPrefix.size()) : cell;
    return escaped(shown);
}

void Output::recordLater(const std::function<JsonMaker()> &json, const CellsMaker &cells)
{
    if (m_form != Form::Json) {
        record({}, cells);
        return;
    }
    // Made and written as text on the pool, while this thread reads the next records.
    if (!m_laterRecords) {
        m_laterRecords = std::make_unique<PoolBatches<JsonMaker, QByteArray>>(
            [](const JsonMaker &make) { return jsonValueText(make(), 2); }, [this](const QByteArray &text) { writeRecord(text); });
    }
    m_laterRecords->add(json());
}

void Output::writeLaterRecords()
{
    if (m_laterRecords)
        m_laterRecords->finish();
}

void Output::writeRecord(const QByteArray &text)
{
    writeChunked(m_listEmpty ? "\n        " : ",\n        ");
    writeChunked(text);
    m_listEmpty = false;
}

void Output::record(const JsonMaker &json, const CellsMaker &cells)
{
    if (m_form == Form::Json) {
        // Written at once: the document of a large book is never held whole.
        writeLaterRecords();
        writeRecord(jsonValueText(json(), 2));
        return;
    }
    QStringList shown = cells();
    for (QString &cell : shown)
        cell = shownCell(cell);
    if (m_table)
        m_table->addRow(shown);
    else
        m_out << shown.join(QLatin1Char('\t')) << '\n';
}

void Output::recordRows(const JsonMaker &json, const std::function<QList<QStringList>()> &rows)
{
    if (m_form == Form::Json) {
        // Only the callback for the active form is ever called, so the other one may be empty.
        record(json, {});
        return;
    }
    const QList<QStringList> lines = rows();
    for (const QStringList &cells : lines)
        record({}, [&] { return cells; });
}

void Output::endGroup()
{
    if (m_table)
        m_table->addBreak();
}

void Output::details(const QString &key, const JsonMaker &json, const std::function<QList<Detail>()> &lines)
{
    if (m_form == Form::Json) {
        openKey(key);
        writeChunked(jsonValueText(json()));
        return;
    }
    flushTable();
    const QList<Detail> shown = lines();
    int labelWidth = 0;
    for (const Detail &line : shown)
        labelWidth = std::max(labelWidth, TableFormatter::displayWidth(line.first) + 2);
    for (const Detail &line : shown) {
        if (line.first.isEmpty() && line.second.isEmpty()) {
            m_out << '\n';
            continue;
        }
        const QString label = line.first.isEmpty() ? QString() : line.first + QLatin1Char(':');
        m_out << label << QString(labelWidth - TableFormatter::displayWidth(label), QLatin1Char(' ')) << shownCell(line.second) << '\n';
    }
}

void Output::document(const QString &key, const JsonMaker &json, const std::function<void(const BytesWriter &)> &text)
{
    if (m_form == Form::Json) {
        openKey(key);
        writeChunked(jsonValueText(json()));
        return;
    }
    m_out.flush();
    // In chunks, as JSON is: a write for each card would cost more than the card.
    text([this](const QByteArray &bytes) { writeChunked(bytes); });
    flushChunks();
}

void Output::event(const QString &kind, const JsonMaker &json, const CellsMaker &cells)
{
    if (m_form == Form::Json) {
        QJsonObject object{{QStringLiteral("version"), JsonVersion}, {QStringLiteral("event"), kind}};
        const QJsonObject data = json().toObject();
        for (auto it = data.constBegin(); it != data.constEnd(); ++it)
            object.insert(it.key(), it.value());
        writeChunked(jsonText(QJsonDocument(object), QJsonDocument::Compact) + '\n');
        flushChunks();
    } else {
        QStringList shown{kind};
        shown += cells();
        for (QString &cell : shown)
            cell = shownCell(cell);
        m_out << shown.join(QLatin1Char('\t')) << '\n';
    }
    m_out.flush();
    // Past the file's own buffer too: a reader waits for the event now.
    if (auto *file = qobject_cast<QFileDevice *>(m_out.device()))
        file->flush();
}

void Output::writeChunked(const QByteArray &bytes)
{
    // Bytes, not text: the document is UTF-8 already, and a text stream would decode and
    // encode every record again.
    // One buffer for the whole document, not one grown anew for every chunk.
    if (m_chunk.capacity() < 2 * s_chunkSize)
        m_chunk.reserve(2 * s_chunkSize);
    m_chunk.append(bytes);
    if (m_chunk.size() >= s_chunkSize)
        flushChunks();
}

void Output::flushChunks()
{
    if (m_chunk.isEmpty())
        return;
    writeBytes(m_chunk);
    m_chunk.resize(0);
}

void Output::writeBytes(const QByteArray &bytes)
{
    QIODevice *device = m_out.device();
    if (!device || device->write(bytes) != bytes.size())
        m_writeFailed = true;
}

void Output::openKey(const QString &key)
{
    closeList();
    writeChunked(m_jsonOpen ? ",\n    " : "{\n    ");
    writeChunked(jsonValueText(key) + ": ");
    m_jsonOpen = true;
}

void Output::closeList()
{
    writeLaterRecords();
    if (!m_inList)
        return;
    writeChunked(m_listEmpty ? "]" : "\n    ]");
    m_inList = false;
}

void Output::flushTable()
{
    if (!m_table)
        return;
    // An empty listing is said on standard error, where it's said at all; a lone header helps nobody.
    if (m_table->isEmpty()) {
        m_table.reset();
        return;
    }
    if (m_wroteTable)
        m_out << '\n';
    m_out << m_table->format(TableFormatter::terminalWidth());
    m_wroteTable = true;
    m_table.reset();
}

void Output::note(const QString &key, const QJsonValue &value)
{
    if (m_form != Form::Json)
        return;
    // Inside a listing it waits for the document's end, where it can't split the listing.
    if (m_inList) {
        m_pendingNotes.insert(key, value);
        return;
    }
    openKey(key);
    writeChunked(jsonValueText(value));
}

bool Output::finish()
{
    for (auto it = m_pendingNotes.constBegin(); it != m_pendingNotes.constEnd(); ++it) {
        openKey(it.key());
        writeChunked(jsonValueText(it.value()));
    }
    m_pendingNotes = QJsonObject();
    if (m_jsonOpen) {
        closeList();
        writeChunked(",\n    \"version\": " + QByteArray::number(JsonVersion) + "\n}\n");
        m_jsonOpen = false;
    }
    flushTable();
    flushChunks();
    m_out.flush();
    // Text written past the stream (document()) waits in the file's own buffer: flushed
    // here, so that a failure to write it is reported rather than met at destruction.
    auto *device = qobject_cast<QFileDevice *>(m_out.device());
    bool written = !m_writeFailed && (!device || device->flush()) && m_out.status() == QTextStream::Ok && std::fflush(stdout) == 0;
    if (m_file) {
        m_out.setDevice(nullptr);
        if (written)
            written = m_file->commit();
        else
            m_file->cancelWriting();
        m_file.reset();
    }
    for (const QString &message : std::as_const(m_summary))
        status(message);
    return written;
}

void Output::status(const QString &message)
{
    QTextStream err(stderr);
    // Line by line: a message may span lines, a value in it may not.
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        err << escaped(line) << '\n';
}

bool Output::isUnsafeCharacter(char32_t c)
{
    // C1 controls (U+009B starts a terminal escape sequence), the bidirectional embeddings,
    // overrides and isolates (they reorder the text that follows on the line) and the
    // line and paragraph separators.
    return (c >= 0x80 && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028
        || c == 0x2029;
}

QByteArray Output::jsonValueText(const QJsonValue &value, int depth)
{
    // QJsonDocument holds arrays and objects only, and indents four spaces a level: the
    // value goes in \a depth arrays of one, whose lines are then cut off. Before the value
    // stand a line "[" per level and its own indentation, after it a line "]" per level.
    QJsonArray nested{value};
    for (int level = 1; level < depth; ++level)
        nested = QJsonArray{nested};
    const QByteArray text = jsonText(QJsonDocument(nested), QJsonDocument::Indented);
    qsizetype head = 4 * depth;
    qsizetype tail = 1;
    for (int level = 0; level < depth; ++level) {
        head += 4 * level + 2;
        tail += 4 * level + 2;
    }
    return text.mid(head, text.size() - head - tail);
}

QByteArray Output::jsonText(const QJsonDocument &document, QJsonDocument::JsonFormat format)
{
    const QByteArray json = document.toJson(format);
    // QJsonDocument writes these as they are; as escapes they mean the same to a JSON reader
    // and cannot reach a terminal that shows the document. The text is valid UTF-8: every
    // byte from C2 on starts a character, and theirs start with C2 or E2.
    const auto unsafeAt = [&json](qsizetype i, qsizetype *length) -> char32_t {
        const auto byte = [&json](qsizetype at) { return uchar(json.at(at)); };
        if (byte(i) == 0xc2 && i + 1 < json.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) {
            *length = 2;
            return byte(i + 1);
        }
        if (byte(i) == 0xe2 && i + 2 < json.size() && (byte(i + 1) == 0x80 || byte(i + 1) == 0x81)) {
            const char32_t c = 0x2000 | ((byte(i + 1) & 0x3f) << 6) | (byte(i + 2) & 0x3f);
            *length = 3;
            return isUnsafeCharacter(c) ? c : 0;
        }
        return 0;
    };
    QByteArray safe;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (uchar(json.at(i)) < 0xc2)
            continue;
        qsizetype length = 0;
        const char32_t c = unsafeAt(i, &length);
        if (!c)
            continue;
        if (safe.isEmpty())
            safe.reserve(json.size() + 16);
        safe.append(json.constData() + copied, i - copied);
        safe.append("\\u" + QByteArray::number(uint(c), 16).rightJustified(4, '0'));
        i += length - 1;
        copied = i + 1;
    }
    if (copied == 0)
        return json;
    safe.append(json.constData() + copied, json.size() - copied);
    return safe;
}

QString Output::escaped(const QString &text)
{
    const auto needsEscape = [](QChar c) {
        // Printable ASCII, nearly every character of a listing, is told apart without the tables.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            return c == QLatin1Char('\\');
        return c.category() == QChar::Other_Control || isUnsafeCharacter(c.unicode());
    };
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            result += c;
            continue;
        }
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '\t': result += QLatin1String("\\t"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\r': result += QLatin1String("\\r"); break;
        default:
            result += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                          : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return result;
}
