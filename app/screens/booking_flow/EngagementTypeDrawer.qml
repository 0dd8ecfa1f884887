pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The wizard's first step: the kind of engagement. Innovation Exchange and
// Hackathon need three business days of preparation before the chosen day.
StepSheet {
    id: step
    objectName: "engagementTypeDrawer"
    // Read out as the dialog of this step, by its title.
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    property date selectedDay
    // Shows a short message at the bottom of the window (the owner's bar).
    signal messageRequested(string text)
    signal selected(string value)

    title: "Select Engagement Type"
    subtitle: "Choose the type of engagement"
    footerText: "Next"
    footerEnabled: controller.selected !== ""
    onFooterClicked: step.selected(controller.selected)

    EngagementTypeDrawerController {
        id: controller
        objectName: "engagementTypeController"
        selectedDay: step.selectedDay
    }

    Repeater {
        model: controller.cards
        delegate: ChoiceCard {
            required property var modelData
            objectName: "engagementCard_" + modelData.value
            symbol: modelData.icon
            title: modelData.title
            detail: modelData.description
            warning: modelData.hint
            greyed: modelData.disabled
            selected: controller.selected === modelData.value
            onChosen: {
                const hint = controller.choose(modelData.value)
                if (hint !== "")
                    step.messageRequested(hint)
            }
        }
    }
}
