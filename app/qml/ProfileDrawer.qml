import QtQuick
import Nimbrel.App

// The profile sheet opened from the user chip.
Item {
    id: drawer
    objectName: "profileDrawer"
    function open() {}
}
