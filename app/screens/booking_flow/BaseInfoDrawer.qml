import QtQuick
import Nimbrel.App

// The wizard's base information step: who asks for the visit and for which
// organisation. Checks on "Next"; the lightning button fills a sample.
StepSheet {
    id: step
    objectName: "baseInfoDrawer"

    readonly property alias controller: controller
    signal submitted(var baseInformation)

    // The error under a field (checked on submit), or nothing.
    function errorText(field: string): string {
        const errors = controller.errors
        return errors[field] ?? ""
    }

    title: "Base Information"
    subtitle: "Provide organization and requester details"
    showBack: true
    showQuickFill: true
    footerText: "Next"
    onQuickFillClicked: controller.quickFill()
    onFooterClicked: controller.submit()

    BaseInfoDrawerController {
        id: controller
        objectName: "baseInfoController"
        onSubmitted: map => step.submitted(map)
    }

    component Labeled: Column {
        id: labeled
        property alias label: name.text
        property string error
        default property alias field: holder.data
        width: parent ? parent.width : 0
        spacing: 6
        FieldLabel { id: name }
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
        }
        FieldError { text: labeled.error }
    }

    Labeled {
        label: "Your Name"
        error: step.errorText("name")
        FormField {
            objectName: "requesterNameField"
            placeholderText: "Enter your full name"
            Accessible.name: "Your Name"
            text: controller.name
            onTextEdited: controller.name = text
        }
    }
    Labeled {
        label: "Employee ID"
        error: step.errorText("employeeId")
        FormField {
            objectName: "employeeIdField"
            placeholderText: "Enter your Zelvan employee ID"
            Accessible.name: "Employee ID"
            text: controller.employeeId
            onTextEdited: controller.employeeId = text
        }
    }
    Labeled {
        label: "Vertical"
        error: step.errorText("vertical")
        SelectField {
            objectName: "verticalField"
            placeholderText: "Vertical"
            options: controller.verticalOptions
            value: controller.vertical
            onActivatedValue: value => controller.vertical = value
        }
    }
    Labeled {
        label: "Organization Name"
        error: step.errorText("organizationName")
        FormField {
            objectName: "organizationNameField"
            placeholderText: "Enter the organization/company name"
            Accessible.name: "Organization Name"
            text: controller.organizationName
            onTextEdited: controller.organizationName = text
        }
    }
    Labeled {
        label: "Organization Type"
        error: step.errorText("organizationType")
        SelectField {
            objectName: "organizationTypeField"
            placeholderText: "Organization Type"
            options: controller.organizationTypeOptions
            value: controller.organizationType
            onActivatedValue: value => controller.organizationType = value
        }
    }
    Labeled {
        visible: controller.organizationType === "OTHER"
        label: "Specify Organization Type"
        error: step.errorText("organizationTypeOther")
        FormField {
            objectName: "organizationTypeOtherField"
            placeholderText: "Please specify the type"
            Accessible.name: "Specify Organization Type"
            text: controller.organizationTypeOther
            onTextEdited: controller.organizationTypeOther = text
        }
    }
    Labeled {
        label: "Organization Description (optional)"
        AreaField {
            objectName: "descriptionField"
            placeholderText: "Brief description of the organization"
            Accessible.name: "Organization Description"
            text: controller.description
            onTextChanged: if (text !== controller.description) controller.description = text
        }
    }
    Labeled {
        label: "Objective / Interest in Quorin (optional)"
        AreaField {
            objectName: "objectiveField"
            placeholderText: "What do you hope to learn or achieve?"
            Accessible.name: "Objective / Interest in Quorin"
            text: controller.objective
            onTextChanged: if (text !== controller.objective) controller.objective = text
        }
    }
    Labeled {
        label: "Target Audience"
        MultiChoiceField {
            objectName: "audienceField"
            placeholderText: "Select target audience"
            dialogTitle: "Select Target Audience"
            confirmText: "Done"
            options: controller.audienceOptions
            chosen: controller.audience
            onApplied: values => controller.audience = values
            onRemoved: value => controller.removeAudience(value)
        }
    }
}
