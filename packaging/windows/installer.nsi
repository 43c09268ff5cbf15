; The 64-bit Windows installer: the VST3 bundle and the CLAP module into the 64-bit Common Files
; folder, the VST3 presets into %PROGRAMDATA%, an uninstaller registered under the installed
; programs. Built by scripts/release.sh:
;   makensis -DVERSION=x.y.z -DSIZE_KB=<installed size> -DSTAGE=<folder with the plug-ins>
;            -DOUTFILE=<setup.exe> installer.nsi
; /S installs and uninstalls silently. Exit codes: 0 done, 1 cancelled, 2 failed (the installed
; version left as it was), 3010 done but a host had a plug-in loaded: Windows replaces or removes
; that file when it restarts.

; A 64-bit installer: it runs where the module does, also in a Wine without 32-bit support. On
; 32-bit Windows, Windows itself refuses to start it ("not compatible with the version of Windows
; you're running"); the check in .onInit speaks for any 32-bit view it might still start in.
Target amd64-unicode
SetCompressor /SOLID lzma
; No build-machine file times in the installer: the same inputs give the same bytes.
SetDateSave off

!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "OrtelStereoCompressor"
!define PUBLISHER "Veltrane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; What Windows' own installers answer when a restart finishes the job.
!define EXIT_RESTART_NEEDED 3010

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Where the uninstaller lives; the plug-ins go where hosts look for them.
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
; An update goes where the installed version is (setup /D= may have put it elsewhere), so that
; there is one uninstaller, the one that knows this version's files.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; A file that can't be written fails the install: skipping it (NSIS's default, silent under /S)
; would leave an old module beside the new version's others.
AllowSkipFiles off
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; One line per plug-in format: <name>.<ext> into <Common Files>\<FOLDER>, either a bundle folder
; with the module in its Contents\<ARCH> or, with no ARCH, the module as a single file.
!macro Formats DO
  !insertmacro ${DO} VST3 vst3 x86_64-win
  !insertmacro ${DO} CLAP clap ""
!macroend

; Where a format's module goes, in ${MODULE_DIR}.
!macro ModuleDir FOLDER EXT ARCH
  !undef /noerrors MODULE_DIR
  !if "${ARCH}" == ""
    !define MODULE_DIR "$COMMONFILES64\${FOLDER}"
  !else
    !define MODULE_DIR "$COMMONFILES64\${FOLDER}\${PRODUCT}.${EXT}\Contents\${ARCH}"
  !endif
!macroend

; The new module beside the installed one, under a name no host loads: a failure here leaves the
; installed version as it was.
!macro StageModule FOLDER EXT ARCH
  !insertmacro ModuleDir ${FOLDER} ${EXT} "${ARCH}"
  SetOutPath "${MODULE_DIR}"
  !if "${ARCH}" == ""
    File "/oname=${PRODUCT}.${EXT}.new" "${STAGE}/${PRODUCT}.${EXT}"
  !else
    File "/oname=${PRODUCT}.${EXT}.new" "${STAGE}/${PRODUCT}.${EXT}/Contents/${ARCH}/${PRODUCT}.${EXT}"
  !endif
!macroend

!macro DropStagedModule FOLDER EXT ARCH
  !insertmacro ModuleDir ${FOLDER} ${EXT} "${ARCH}"
  Delete "${MODULE_DIR}\${PRODUCT}.${EXT}.new"
!macroend

; The rest of a bundle, then the staged module in place of the installed one. A host that has the
; installed one loaded keeps it open: Windows replaces it at the next restart (the reboot flag).
!macro InstallFormat FOLDER EXT ARCH
  !if "${ARCH}" != ""
    SetOutPath "$COMMONFILES64\${FOLDER}"
    File /r /x "${ARCH}" "${STAGE}/${PRODUCT}.${EXT}"
  !endif
  !insertmacro ModuleDir ${FOLDER} ${EXT} "${ARCH}"
  ; Only the rename waits for the restart (it replaces the file then): a second update before
  ; the restart adds the same rename again, never a deletion of the file the first one put there.
  Delete "${MODULE_DIR}\${PRODUCT}.${EXT}"
  Rename /REBOOTOK "${MODULE_DIR}\${PRODUCT}.${EXT}.new" "${MODULE_DIR}\${PRODUCT}.${EXT}"
!macroend

; A module a host has loaded can't be deleted but can be renamed: under its new name it is removed
; at the next restart, and an install before then finds its place free (a removal booked for the
; module's own name would take the newly installed one).
!macro RemoveModule FILE
  Delete "${FILE}"
  ${If} ${FileExists} "${FILE}"
    Delete "${FILE}.removed"
    ClearErrors
    Rename "${FILE}" "${FILE}.removed"
    ${If} ${Errors}
      Delete /REBOOTOK "${FILE}"
    ${Else}
      Delete /REBOOTOK "${FILE}.removed"
    ${EndIf}
  ${EndIf}
!macroend

; With the folders the module leaves empty, at the restart if it is in use.
!macro RemoveFormat FOLDER EXT ARCH
  !insertmacro ModuleDir ${FOLDER} ${EXT} "${ARCH}"
  !insertmacro RemoveModule "${MODULE_DIR}\${PRODUCT}.${EXT}"
  ; An update's module still waiting for the restart would take the removed one's place then.
  Delete /REBOOTOK "${MODULE_DIR}\${PRODUCT}.${EXT}.new"
  !if "${ARCH}" != ""
    RMDir /r /REBOOTOK "$COMMONFILES64\${FOLDER}\${PRODUCT}.${EXT}"
  !endif
  ; The format folder only if nothing else is in it.
  ${If} ${FileExists} "$COMMONFILES64\${FOLDER}\${PRODUCT}.${EXT}*"
    RMDir /REBOOTOK "$COMMONFILES64\${FOLDER}"
  ${Else}
    RMDir "$COMMONFILES64\${FOLDER}"
  ${EndIf}
!macroend

; What the install folder holds besides the plug-ins: the uninstaller and the licence notices.
!macro RemoveInstallDirFiles DIR
  Delete "${DIR}\Uninstall.exe"
  !insertmacro Licences DeleteLicence "${DIR}"
  RMDir "${DIR}\licences"
  RMDir "${DIR}"
!macroend

!macro DeleteLicence DIR NAME
  Delete "${DIR}\licences\${NAME}"
!macroend

!macro InstallLicence DIR NAME
  File "${STAGE}/licences/${NAME}"
!macroend

; The notices of the code the modules carry inside (scripts/release.sh collects them).
!macro Licences DO DIR
  !insertmacro ${DO} "${DIR}" libpng.txt
  !insertmacro ${DO} "${DIR}" zlib.txt
  !insertmacro ${DO} "${DIR}" mingw-w64.txt
  !insertmacro ${DO} "${DIR}" gcc-runtime.txt
!macroend

!macro RestartNotice
  ${If} ${RebootFlag}
    MessageBox MB_ICONINFORMATION|MB_OK "A program has ${PRODUCT} loaded. Restart Windows to finish: until then that program keeps the version it loaded." /SD IDOK
    SetErrorLevel ${EXIT_RESTART_NEEDED}
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Function .onInstSuccess
  !insertmacro RestartNotice
FunctionEnd

Function un.onUninstSuccess
  !insertmacro RestartNotice
FunctionEnd

; Of a failed run only the folders it made are left.
Function .onInstFailed
  !insertmacro Formats DropStagedModule
FunctionEnd

Section "${PRODUCT}"
  !insertmacro Formats StageModule
  !insertmacro Formats InstallFormat
  ; The VST3 factory presets where hosts look for a vendor's: %PROGRAMDATA%\VST3 Presets.
  SetShellVarContext all
  SetOutPath "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"
  File "${STAGE}/VST3 Presets/${PUBLISHER}/${PRODUCT}/*.vstpreset"
  SetShellVarContext current

  ; The uninstaller of an install elsewhere (setup /D=) would remove this version's plug-ins.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    !insertmacro RemoveInstallDirFiles $0
    RMDir "$PROGRAMFILES64\${PUBLISHER}"
  ${EndIf}

  SetOutPath "$INSTDIR\licences"
  !insertmacro Licences InstallLicence ""
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  !insertmacro Formats RemoveFormat
  SetShellVarContext all
  Delete "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}\*.vstpreset"
  RMDir "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"
  RMDir "$APPDATA\VST3 Presets\${PUBLISHER}"
  RMDir "$APPDATA\VST3 Presets"
  SetShellVarContext current
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro RemoveInstallDirFiles $INSTDIR
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
SectionEnd
