// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <functional>
#include <memory>

class QSaveFile;
class TableFormatter;
template<typename In, typename Out>
class PoolBatches;

/*!
    The one place where amicor-people writes its results: either as text or as one JSON
    document, so that no command branches on the output form.

    JSON is written as it is made, record by record, so that a large listing costs no
    memory; the document is complete once finish() has written its "version".

    A command hands each result over in both forms at once, as two callbacks, and the
    sink calls only the one it writes: the text cells of a record cost nothing in JSON,
    and the JSON object (with its photo sizes) costs nothing in text.

    Text goes to a terminal as aligned tables with a header; piped, it is one record per
    line, tab-separated, with tabs, line breaks, backslashes and control characters
    escaped, so that a record stays one line and nothing from a card reaches the terminal
    as an escape sequence. Output is buffered and flushed once, at finish(), or per event.
    Status messages go to standard error and never into the data.
*/
class Output
{
public:
    enum class Form { Text, Json };
    //! The version of the JSON shape, written into every JSON document.
    static constexpr int JsonVersion = 1;

    using JsonMaker = std::function<QJsonValue()>;
    using CellsMaker = std::function<QStringList()>;
    //! Takes one piece of a text document, written as it comes.
    using BytesWriter = std::function<void(const QByteArray &)>;
    //! Label and value of one line of a details view; an empty label continues the previous line.
    using Detail = QPair<QString, QString>;

    Output(Form form, bool terminal);
    ~Output();

    //! Starts a listing, held in JSON under \a key, shown on a terminal with \a headers.
    void beginList(const QString &key, const QStringList &headers);
    //! Starts a listing whose text form starts with \a statusLine (the mail clients' query format has one).
    void beginList(const QString &key, const QStringList &headers, const QString &statusLine);
    //! One record of the current listing.
    void record(const JsonMaker &json, const CellsMaker &cells);
    /*!
        One record whose JSON is made on the thread pool: \a json is called here and
        returns the maker, which must be safe to call on any thread. Records of a listing
        are made a batch at a time, while the next batch is read, and written in order.
    */
    void recordLater(const std::function<JsonMaker()> &json, const CellsMaker &cells);
    //! One record whose text form takes several lines (a group of persons).
    void recordRows(const JsonMaker &json, const std::function<QList<QStringList>()> &rows);
    //! Ends a group of records: on a terminal, a blank line follows it.
    void endGroup();
    //! One object, held in JSON under \a key; its text form is a column of labelled lines.
    void details(const QString &key, const JsonMaker &json, const std::function<QList<Detail>()> &lines);
    /*!
        Bytes written as they are in text (a vCard stream), piece by piece as \a text hands
        them to its writer, or \a json under \a key.
    */
    void document(const QString &key, const JsonMaker &json, const std::function<void(const BytesWriter &)> &text);
    //! \a value held in the JSON document under \a key; the text form leaves it to a status message.
    void note(const QString &key, const QJsonValue &value);
    //! One event, written and flushed at once: a JSON object per line, or one text record.
    void event(const QString &kind, const JsonMaker &json, const CellsMaker &cells);
    //! On a terminal, \a prefix is left out of cells that begin with it (the data folder in card URIs).
    void setElidedPrefix(const QString &prefix) { m_elidedPrefix = prefix; }
    /*!
        Sends text output to \a path instead of standard output; false with \a error if it
        can't be written. The file is replaced at finish(), once it is complete.
    */
    [[nodiscard]] bool redirect(const QString &path, QString *error);
    //! Leaves the file of redirect() as it was: the command failed.
    void discardFile();

    //! Writes what is pending (the JSON document, the terminal tables) and flushes; false when the output could not be written.
    [[nodiscard]] bool finish();

    //! \a cell as the text form shows it: escaped, and on a terminal without the elided prefix.
    QString shownCell(const QString &cell) const;

    //! A message for the user, on standard error, at once.
    static void status(const QString &message);
    //! A message that sums the result up, on standard error after the result (see finish()).
    void summary(const QString &message) { m_summary.append(message); }
    //! \a text with tabs, line breaks, backslashes and control characters as escapes.
    static QString escaped(const QString &text);
    //! \a document as JSON text, with the characters of isUnsafeCharacter() as "\\u" escapes.
    static QByteArray jsonText(const QJsonDocument &document, QJsonDocument::JsonFormat format);
    //! One JSON value as indented text for \a depth levels of nesting, escaped as jsonText() escapes.
    static QByteArray jsonValueText(const QJsonValue &value, int depth = 1);
    //! Characters that must not reach a terminal raw: C1 controls, bidirectional controls, line separators.
    static bool isUnsafeCharacter(char32_t c);

private:
    void flushTable();
    //! Appends \a bytes to the output (the JSON document, a vCard stream), written to the device in chunks.
    void writeChunked(const QByteArray &bytes);
    void flushChunks();
    //! Writes \a bytes to the device past the text stream (flushed before); a failure is kept for finish().
    void writeBytes(const QByteArray &bytes);
    //! Begins the document's member \a key, ending the listing before it.
    void openKey(const QString &key);
    void closeList();
    //! Writes the records of recordLater() given so far, waiting for them.
    void writeLaterRecords();
    void writeRecord(const QByteArray &text);

    Form m_form;
    bool m_terminal;
    std::unique_ptr<QSaveFile> m_file;
    QTextStream m_out;
    QString m_elidedPrefix;
    QString m_listKey;
    // The JSON document is written as it is made: whether it is begun, and its open listing.
    bool m_jsonOpen = false;
    bool m_inList = false;
    bool m_listEmpty = true;
    QJsonObject m_pendingNotes;
    static constexpr qsizetype s_chunkSize = 64 * 1024;
    std::unique_ptr<PoolBatches<JsonMaker, QByteArray>> m_laterRecords;
    QByteArray m_chunk;
    bool m_writeFailed = false;
    QScopedPointer<TableFormatter> m_table;
    QStringList m_summary;
    bool m_wroteTable = false;
};
