; The Windows installer, made from the zip's folder by makensis (NSIS):
;   makensis -DVERSION=1.0.0 -DSTAGE=folder -DOUT=setup.exe -DFILES=files.nsh installer.nsi
; FILES lists the folder's files (make_installer_lists.cmake writes it): they are installed, and
; the uninstaller removes those and nothing else, so a ROM image kept in the folder stays.
; A 64-bit installer, as the programs are: it runs wherever they do, also under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
Name "Vornic Editor ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Vornic Editor"
InstallDirRegKey HKLM "Software\Vornic Editor" "InstallDir"
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vornic Editor"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vornic Editor"
    SetShellVarContext all
    !define INSTALL
    !include "${FILES}"
    !undef INSTALL
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\Vornic Editor" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vornic Editor"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vornic-editor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; Started from the menu, the editor works in the Documents folder of whoever starts it. The
    ; shortcut is every user's, so its folder is the one Windows expands at each start: $DOCUMENTS
    ; here would be the public Documents, and SetOutPath would make the folder now.
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
    CreateShortcut "$SMPROGRAMS\Vornic Editor.lnk" "$INSTDIR\vornic-editor.exe"
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Vornic Editor.lnk"
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Vornic Editor"
SectionEnd
