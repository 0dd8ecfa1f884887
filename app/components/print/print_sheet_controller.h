#pragma once

#include "platform/document_printer.h"
#include "screens/page_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

// The printers a print sheet offers, in the system's order.
class PrinterListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, DescriptionRole, IsDefaultRole };

    explicit PrinterListModel(QObject* parent = nullptr);

    const QList<platform::DocumentPrinter::Printer>& printers() const { return m_printers; }
    void setPrinters(QList<platform::DocumentPrinter::Printer> printers);
    int count() const { return static_cast<int>(m_printers.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<platform::DocumentPrinter::Printer> m_printers;
};

// The client's own print sheet, for systems whose printing facility has no
// print dialog (the facility then announces each request here): the
// printers, the default one chosen, the number of copies, "Print" and
// "Cancel". PrintSheetHost.qml holds one and shows the sheet while `open`
// holds.
class PrintSheetController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* printers READ printers CONSTANT)
    Q_PROPERTY(int chosen READ chosen WRITE choose NOTIFY changed)
    Q_PROPERTY(int copies READ copies WRITE setCopies NOTIFY changed)
    Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)

public:
    static constexpr int kMaxCopies = 99;

    explicit PrintSheetController(QObject* parent = nullptr);

    bool isOpen() const { return m_document.has_value(); }
    QString title() const { return m_document ? m_document->title : QString(); }
    PrinterListModel* printers() { return &m_printers; }
    // The row of the chosen printer; -1 when there is none to choose.
    int chosen() const { return m_chosen; }
    void choose(int row);
    int copies() const { return m_copies; }
    // Kept within 1 and kMaxCopies.
    void setCopies(int copies);
    bool canPrint() const { return isOpen() && m_chosen >= 0; }

    // A request to print, from the facility: the system's printers are read
    // again, and the default one is chosen.
    void present(const platform::DocumentPrinter::Document& document);
    // "Print": the document goes to the chosen printer; the sheet closes,
    // or stays with the failure in the message bar.
    Q_INVOKABLE void printChosen();
    // "Cancel", or the sheet went away without a choice.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

protected:
    void rootAttached() override;

private:
    platform::DocumentPrinter* _facility() const;

    std::optional<platform::DocumentPrinter::Document> m_document;
    PrinterListModel m_printers;
    int m_chosen = -1;
    int m_copies = 1;
};

} // namespace nimbrel
