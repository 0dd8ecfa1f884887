#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace nimbrel {

class MyApp;

// What every controller of a page or of a part of a page needs, in one place:
// - its client root, looked up once QML has made it (or handed in by a test);
// - the text of any failure (ours carry their own text, anything else its what());
// - the error and success toasts;
// - the "am I still here" check after each co_await:
//
//     const auto alive = this->alive();
//     auto send = app()->apiService()->post(path, body);
//     co_await std::move(send);
//     if (!alive)
//         co_return; // the page or the root went away meanwhile
//
// `alive` holds guarded pointers, never the controller itself, so it may be
// checked after the controller is gone.
//
// Derived classes name this base with its namespace (`public nimbrel::PageController`):
// QML's type registration reads the base class name as written.
class PageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    // Known to QML (and its tools) as the base of every controller, never made from QML.
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit PageController(QObject* parent = nullptr);

    MyApp* app() const;
    // Hands the root in by hand (tests, controllers made from C++). A later
    // QML completion keeps a root that is already set.
    void setRoot(MyApp* app);

    // The text a failure shows.
    static QString failureText(const std::exception& e);
    static QString failureText(const std::exception_ptr& failure);

    class Alive {
    public:
        explicit operator bool() const { return m_self && m_app; }

    private:
        friend class PageController;
        Alive(PageController* self, QObject* app)
            : m_self(self)
            , m_app(app)
        {
        }
        QPointer<PageController> m_self;
        QPointer<QObject> m_app;
    };
    // Taken before a co_await: true afterwards while this controller and its root exist.
    Alive alive();

    void classBegin() override { }
    void componentComplete() override;

protected:
    // Called once the root is known (from QML's completion or setRoot).
    virtual void rootAttached() { }

    // Toasts over the root's window; nothing without a root.
    void showError(const QString& text) const;
    void showSuccess(const QString& text) const;

private:
    QPointer<MyApp> m_app;
};

} // namespace nimbrel
