#pragma once

// Replaces the rows of a list model by a new list, keyed by id: rows whose id
// is gone are removed, the others moved into the new order, new ones
// inserted and changed ones updated, so a view keeps the delegates (and the
// state and animations) of the rows that stay. Of items of `wanted` with the
// same id only the first is kept.
//
//   class Model : public QAbstractListModel {
//       friend struct nimbrel::KeyedRows;
//       void setItems(QList<Item> items)
//       { KeyedRows::apply(this, m_items, std::move(items), [](const Item& i) { return i.id; }); }
//   };

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QSet>

namespace nimbrel {

struct KeyedRows {
    // `Model` must befriend KeyedRows so it may call the protected row signals.
    template <class Model, class T, class IdOf>
    static void apply(Model* model, QList<T>& rows, QList<T> wanted, IdOf idOf)
    {
        QSet<decltype(idOf(wanted.first()))> ids;
        wanted.removeIf([&ids, &idOf](const T& item) {
            const auto id = idOf(item);
            if (ids.contains(id))
                return true;
            ids.insert(id);
            return false;
        });
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            if (ids.contains(idOf(rows.at(row))))
                continue;
            model->beginRemoveRows({}, int(row), int(row));
            rows.removeAt(row);
            model->endRemoveRows();
        }
        for (qsizetype row = 0; row < wanted.size(); ++row) {
            const T& item = wanted.at(row);
            qsizetype found = -1;
            for (qsizetype i = row; i < rows.size(); ++i) {
                if (idOf(rows.at(i)) == idOf(item)) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                model->beginInsertRows({}, int(row), int(row));
                rows.insert(row, item);
                model->endInsertRows();
                continue;
            }
            if (found != row) {
                model->beginMoveRows({}, int(found), int(found), {}, int(row));
                rows.move(found, row);
                model->endMoveRows();
            }
            if (!(rows.at(row) == item)) {
                rows[row] = item;
                const QModelIndex changed = model->index(int(row), 0);
                Q_EMIT model->dataChanged(changed, changed);
            }
        }
    }
};

} // namespace nimbrel
