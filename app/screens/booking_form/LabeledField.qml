import QtQuick
import Nimbrel.App

// A form field with its label above and its error text below.
//   LabeledField { label: "Your Name"; error: errors.name ?? ""
//                  FormField { ... } }
Column {
    id: labeled
    property alias label: name.text
    property string error
    default property alias field: holder.data
    width: parent ? parent.width : 0
    spacing: 6
    // Read out as a group named by its label; the field inside keeps its own name.
    Accessible.role: Accessible.Grouping
    Accessible.name: labeled.label
    FieldLabel { id: name }
    Item { id: holder; width: parent.width; height: childrenRect.height }
    FieldError { text: labeled.error }
}
