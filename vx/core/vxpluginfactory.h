// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"
#include "vxpluginmetadata.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

class QWidget;
class VxPluginFactoryPrivate;

/*!
    The object that every plug-in file of the platform exports. A plug-in's factory
    registers one creator per class it offers; a caller asks for an interface by its
    class name and gets an object of a class registered under that interface or under
    a class derived from it.

    A plug-in declares its factory and metadata in one line:

    \code
    VX_DECLARE_PLUGIN(MySource_factory, "mysource.json", registerPlugin<MySource, Amicor::BasePersonsDataSourceV2>();)
    #include "mysource.moc"
    \endcode

    and a caller instantiates it with
    \code
    const auto result = VxPluginFactory::instantiatePlugin<Amicor::BasePersonsDataSource>(metaData);
    if (!result)
        qWarning() << result.errorDetails;
    \endcode

    Load and create on the thread the objects are to live on (in Amicor, the GUI thread).
*/
class VXCORE_EXPORT VxPluginFactory : public QObject
{
    Q_OBJECT
public:
    //! Makes one object; registered with registerPlugin(). Null when it cannot.
    using CreateInstanceFunction = QObject *(*)(QWidget *parentWidget, QObject *parent,
                                                const VxPluginMetaData &metaData, const QVariantList &args);

    //! Why a Result carries no object.
    enum ErrorReason {
        NoError = 0,       //!< the result carries an object
        UnloadablePlugin,  //!< the file could not be loaded
        NotAFactory,       //!< the file's root object is not a VxPluginFactory
        NoInstanceCreated, //!< the factory made no object of the wanted type
    };
    Q_ENUM(ErrorReason)

    //! What loadFactory() and instantiatePlugin() give: an object, or why there is none.
    template<typename T>
    struct Result {
        T *plugin = nullptr; //!< the object made, owned by the caller (a factory by its file); null on failure
        QString errorString; //!< translated, for users
        QString errorDetails;   //!< untranslated, for logs
        ErrorReason errorReason = NoError; //!< NoError exactly when plugin is set
        //! True when the result carries an object.
        explicit operator bool() const { return plugin != nullptr; }
    };

    //! A factory with no creators; plug-in files make theirs through VX_DECLARE_PLUGIN.
    explicit VxPluginFactory(QObject *parent = nullptr);
    ~VxPluginFactory() override;

    //! The metadata of the file this factory was loaded from (invalid for a factory made in code).
    VxPluginMetaData metaData() const;
    //! Sets what metaData() gives; loadFactory() does so for a factory loaded from a file.
    void setMetaData(const VxPluginMetaData &metaData);

    /*!
        Loads the plug-in file of \a metaData and returns its factory, one per file and
        process. On failure the result has no factory and says why; nothing is written
        to the log above debug level, the caller reports the failure.
    */
    static Result<VxPluginFactory> loadFactory(const VxPluginMetaData &metaData);

    /*!
        Loads the plug-in and makes one object of type \a T (a QObject subclass with a
        meta-object) with \a parent and \a args. On failure the result has no object and
        carries the reason, as loadFactory() does.
    */
    template<typename T>
    static Result<T> instantiatePlugin(const VxPluginMetaData &metaData, QObject *parent = nullptr,
                                       const QVariantList &args = {})
    {
        Result<T> result;
        const Result<VxPluginFactory> factory = loadFactory(metaData);
        if (!factory.plugin) {
            result.errorString = factory.errorString;
            result.errorDetails = factory.errorDetails;
            result.errorReason = factory.errorReason;
            return result;
        }
        const char *className = T::staticMetaObject.className();
        QObject *object = factory.plugin->create(className, widgetOf(parent), parent, args);
        if (T *typed = qobject_cast<T *>(object)) {
            result.plugin = typed;
            return result;
        }
        delete object;
        failedInstantiation(className, metaData, &result.errorString, &result.errorDetails);
        result.errorReason = NoInstanceCreated;
        return result;
    }

    //! Makes an object of type \a T from this factory with \a parent and \a args, or null when no creator fits.
    template<typename T>
    T *create(QObject *parent = nullptr, const QVariantList &args = {})
    {
        QObject *object = create(T::staticMetaObject.className(), widgetOf(parent), parent, args);
        T *typed = qobject_cast<T *>(object);
        if (object && !typed)
            delete object;
        return typed;
    }

    //! Writes the debug line of a failed instantiation of \a className from \a metaData.
    static void logFailedInstantiationMessage(const char *className, const VxPluginMetaData &metaData);

protected:
    /*!
        Makes an object for the interface \a iface: the first creator registered under
        the class named \a iface, or under a class derived from it. Null if none fits.
    */
    virtual QObject *create(const char *iface, QWidget *parentWidget, QObject *parent, const QVariantList &args);

    //! Registers \a creator under \a metaObject.
    void registerPlugin(const QMetaObject *metaObject, CreateInstanceFunction creator);

    //! Registers a creator of \a Impl under the meta-object of \a Interface (by default \a Impl's own).
    template<typename Impl, typename Interface = Impl>
    void registerPlugin()
    {
        registerPlugin(&Interface::staticMetaObject,
                       [](QWidget *, QObject *parent, const VxPluginMetaData &, const QVariantList &) -> QObject * {
                           return new Impl(parent);
                       });
    }

private:
    static QWidget *widgetOf(QObject *object)
    {
        // qt_metacast adjusts the pointer without needing the QWidget definition here.
        return object && object->isWidgetType() ? static_cast<QWidget *>(object->qt_metacast("QWidget")) : nullptr;
    }
    static void failedInstantiation(const char *className, const VxPluginMetaData &metaData, QString *errorString,
                                    QString *errorDetails);

    Q_DECLARE_PRIVATE(VxPluginFactory)
    Q_DISABLE_COPY(VxPluginFactory)
    QScopedPointer<VxPluginFactoryPrivate> d_ptr;
};

Q_DECLARE_INTERFACE(VxPluginFactory, "org.vantor.VxPluginFactory")

/*!
    Declares the factory class \a name of a plug-in file, with \a jsonFile as its metadata;
    the remaining arguments run in the factory's constructor (typically registerPlugin<...>() calls).
    The source file must include its own .moc file after the macro.
*/
#define VX_DECLARE_PLUGIN(name, jsonFile, ...)                                                             \
    class name : public VxPluginFactory                                                                                \
    {                                                                                                                  \
        Q_OBJECT                                                                                                       \
        Q_INTERFACES(VxPluginFactory)                                                                                  \
        Q_PLUGIN_METADATA(IID "org.vantor.VxPluginFactory" FILE jsonFile)                                              \
    public:                                                                                                            \
        explicit name(QObject *parent = nullptr)                                                                       \
            : VxPluginFactory(parent)                                                                                  \
        {                                                                                                              \
            __VA_ARGS__                                                                                                \
        }                                                                                                              \
    };
