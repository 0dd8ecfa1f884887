/*
 * Carries a print request from its arrival to the hand-over to a printer. When attached to the
 * root, the controller registers with the platform's printing facility if that needs a presenter,
 * and the facility's callback then leads to present(). The stored document is what holds the sheet
 * open: present() sets it, dismiss() resets it, and printChosen() does nothing without it. The
 * facility is looked up again for each use and may be null.
 */
#include "print_sheet_controller.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "utils/logging.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace nimbrel {

PrinterListModel::PrinterListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PrinterListModel::setPrinters(QList<platform::DocumentPrinter::Printer> printers)
{
    // Compared before the move, because m_printers already holds the new list afterwards. The
    // model reset does not notify bindings on `count`, so they need the signal below.
    const bool countChanges = printers.size() != m_printers.size();
    beginResetModel();
    m_printers = std::move(printers);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int PrinterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PrinterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_printers.size())
        return {};
    const auto& printer = m_printers.at(index.row());
    switch (role) {
    case NameRole:
        return printer.name;
    case DescriptionRole:
        return printer.description;
    case IsDefaultRole:
        return printer.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> PrinterListModel::roleNames() const
{
    return {{NameRole, "name"}, {DescriptionRole, "description"}, {IsDefaultRole, "isDefault"}};
}

PrintSheetController::PrintSheetController(QObject* parent)
    : PageController(parent)
{
}

void PrintSheetController::rootAttached()
{
    platform::DocumentPrinter* facility = _facility();
    if (!facility || !facility->needsPresenter())
        return;
    facility->setPresenter(this, [this](const platform::DocumentPrinter::Document& document) { present(document); });
}

platform::DocumentPrinter* PrintSheetController::_facility() const
{
    const platform::PlatformRegistry* registry = app() ? app()->registry() : nullptr;
    return registry ? registry->get<platform::DocumentPrinter>() : nullptr;
}

void PrintSheetController::choose(int row)
{
    // Row -1 is refused as well, so a caller can change the choice but not clear it.
    if (row < 0 || row >= m_printers.count() || row == m_chosen)
        return;
    m_chosen = row;
    Q_EMIT changed();
}

void PrintSheetController::setCopies(int copies)
{
    // Clamped before the comparison: with 99 copies set, a request for 150 becomes 99 again and
    // emits nothing.
    copies = std::clamp(copies, 1, kMaxCopies);
    if (copies == m_copies)
        return;
    m_copies = copies;
    Q_EMIT changed();
}

void PrintSheetController::present(const platform::DocumentPrinter::Document& document)
{
    platform::DocumentPrinter* facility = _facility();
    // Without a facility the list is empty and the sheet still opens, but m_chosen becomes -1 and
    // canPrint() stays false.
    m_printers.setPrinters(facility ? facility->printers() : QList<platform::DocumentPrinter::Printer>());
    const auto& printers = m_printers.printers();
    const auto preferred = std::find_if(printers.cbegin(), printers.cend(), [](const auto& p) { return p.isDefault; });
    // The first printer marked as default wins, and row 0 stands in when none is marked. With
    // three printers of which the last is the default, this gives 2.
    m_chosen
        = printers.isEmpty() ? -1 : static_cast<int>(preferred == printers.cend() ? 0 : preferred - printers.cbegin());
    m_copies = 1;
    m_document = document;
    // Emitted once, after the printers, choice, copies and document are all in place, so that
    // bindings do not read a half-updated request.
    Q_EMIT changed();
}

void PrintSheetController::printChosen()
{
    if (!canPrint() || !m_document)
        return;
    platform::DocumentPrinter* facility = _facility();
    // The row is valid here: canPrint() rules out -1, and present() and choose() keep the choice
    // below the printer count.
    const auto& printer = m_printers.printers().at(m_chosen);
    // An empty result means success; any text is the reason for the failure.
    const QString failure = facility ? facility->print(*m_document, printer.name, m_copies)
                                     : QStringLiteral("Printing is not available on this system.");
    if (!failure.isEmpty()) {
        qCDebug(lcUi).noquote() << "[PrintSheet] The job did not go to" << printer.name << ":" << failure;
        // The document is kept, so the sheet stays open and another printer can be tried.
        showError(QStringLiteral("Error printing: ") + failure);
        return;
    }
    showSuccess(QStringLiteral("Sent to ") + printer.description);
    dismiss();
}

void PrintSheetController::dismiss()
{
    if (!m_document)
        return;
    m_document.reset();
    Q_EMIT changed();
}

} // namespace nimbrel
