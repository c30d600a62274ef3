// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

#include <functional>

class VxPluginMetaDataPrivate;

/*!
    Metadata of one plug-in file: its path, and the JSON object that the plug-in
    carries in its Qt plug-in metadata. The platform's plug-ins answer the interface
    id "org.vantor.VxPluginFactory" and describe themselves under the key "VxPlugin":

    \code
    { "Encoding": "UTF-8", "VxPlugin": { "Id": "VCardProvider", "EnabledByDefault": true, "Version": "0.1" } }
    \endcode

    Reading the metadata does not load the plug-in's code. A plain value, usable on any thread.
*/
class VXCORE_EXPORT VxPluginMetaData
{
    Q_GADGET
    //! The plug-in file's path (see fileName()).
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    //! The plug-in's id (see pluginId()).
    Q_PROPERTY(QString pluginId READ pluginId CONSTANT)
    //! The plug-in's version (see version()).
    Q_PROPERTY(QString version READ version CONSTANT)
    //! Whether the plug-in is on by default (see isEnabledByDefault()).
    Q_PROPERTY(bool isEnabledByDefault READ isEnabledByDefault CONSTANT)
public:
    //! How findPlugins() searches.
    enum SearchOption {
        NoOptions = 0,            //!< only files with a "VxPlugin" object
        AllowEmptyMetaData = 0x1, //!< also list files of the interface without a "VxPlugin" object
    };
    //! SearchOption values or'ed together.
    Q_DECLARE_FLAGS(SearchOptions, SearchOption)
    Q_FLAG(SearchOptions)

    //! An invalid record, of no file.
    VxPluginMetaData();
    //! Reads the metadata of the plug-in file \a fileName; invalid if it is none of ours.
    explicit VxPluginMetaData(const QString &fileName);
    //! A record of \a metaData (the object holding "VxPlugin") for \a fileName; invalid if "VxPlugin" cannot be read.
    VxPluginMetaData(const QJsonObject &metaData, const QString &fileName);
    //! Shares the record of \a other.
    VxPluginMetaData(const VxPluginMetaData &other);
    //! Shares the record of \a other.
    VxPluginMetaData &operator=(const VxPluginMetaData &other);
    ~VxPluginMetaData();

    //! True for a plug-in file of the interface whose metadata can be read.
    bool isValid() const;
    //! The plug-in file's absolute path; empty for a record made without a file.
    QString fileName() const;
    //! Why the file is no usable plug-in (untranslated, for logs and tools); empty when valid.
    QString errorString() const;
    //! The "VxPlugin" / "Id" value, or the file's base name when the plug-in names none.
    QString pluginId() const;
    //! The "VxPlugin" / "Version" value; empty when the plug-in names none.
    QString version() const;
    //! The "VxPlugin" / "EnabledByDefault" value; false when the plug-in names none.
    bool isEnabledByDefault() const;
    //! The plug-in's whole JSON metadata object (the one holding "VxPlugin").
    QJsonObject rawData() const;

    //! Same validity, file and metadata.
    bool operator==(const VxPluginMetaData &other) const;
    //! Not operator==().
    bool operator!=(const VxPluginMetaData &other) const { return !(*this == other); }

    /*!
        Finds the plug-ins of the namespace \a directory (for example "amicor/datasource"):
        every plug-in file in that folder below each of QCoreApplication::libraryPaths()
        (so QT_PLUGIN_PATH works) and below the plug-in folder installed next to this
        library, whose interface id is "org.vantor.VxPluginFactory". A plug-in id found
        in several folders is listed once, the first library path winning. Files are
        listed by name within a folder; \a filter, when set, keeps the records it accepts.

        A file of the namespace that is no plug-in, implements another interface or has
        metadata that cannot be read is skipped with one warning per process naming the
        file and the reason; \a rejected, when set, receives its invalid record, whose
        errorString() says why. Runs on any thread; reads the files' metadata only.
    */
    static QList<VxPluginMetaData> findPlugins(const QString &directory,
                                               std::function<bool(const VxPluginMetaData &)> filter = {},
                                               SearchOptions options = NoOptions,
                                               QList<VxPluginMetaData> *rejected = nullptr);

    //! The interface id that plug-in files must declare.
    static QString interfaceId();

private:
    QSharedDataPointer<VxPluginMetaDataPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VxPluginMetaData::SearchOptions)
Q_DECLARE_METATYPE(VxPluginMetaData)
