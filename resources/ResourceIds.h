// Named identifiers of the DLL's resources, shared by the .rc files and the code.
#ifndef KV_RESOURCE_IDS_H
#define KV_RESOURCE_IDS_H

// ---- Preset dialogs, context menu and icons --------------------------------

#define IDD_PRESET_MANAGER 503
#define IDD_ADD_PRESET 504
#define IDD_RENAME_PRESET 505
#define IDD_NEW_BANK 506
#define IDM_PRESET_CONTEXT 511  // its first popup is the Preset Manager's context menu

#define IDI_PRESET_ROOT 506           // the tree's root and the Manager's small icon
#define IDI_PRESET 231
#define IDI_PRESET_BANK 236
#define IDI_PRESET_BANK_SELECTED 235

// Preset Manager buttons (also the context menu's commands) and dialog fields.
#define IDC_PRESET_IMPORT 1500
#define IDC_PRESET_ADD 1501
#define IDC_PRESET_RENAME 1502
#define IDC_PRESET_UPDATE 1503
#define IDC_PRESET_DELETE 1504
#define IDC_PRESET_TREE 1510
#define IDC_PRESET_NAME 1511   // name field of the Add and Rename dialogs
#define IDC_PRESET_EXPORT 1512
#define IDC_PRESET_BANK 1513   // bank combo of Add, bank field of New bank
#define IDC_PRESET_CANCEL 1514 // the "Cancel" button, not IDCANCEL (Esc, close box)

// The "Presets" button's menu (preset items use the preset's id).
#define IDM_PRESET_MANAGER 10500
#define IDM_ADD_PRESET 10501
#define IDM_UPDATE_PRESET 1503

#endif
