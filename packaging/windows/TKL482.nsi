; The installer of TKL482 for 64-bit Windows, made by scripts/windows:
;   makensis -DVERSION=1.0.0 -DSOURCE=<portable folder> -DOUTFILE=<installer> -DFILES=<list> TKL482.nsi
; FILES holds a Delete line for every installed file, so that the uninstaller removes exactly
; those and leaves whatever else the folder holds.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TKL482"

Name "TKL482 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\TKL482"
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "TKL482"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\TKL482"
    CreateShortcut "$SMPROGRAMS\TKL482\TKL482.lnk" "$INSTDIR\TKL482.exe"
    CreateShortcut "$SMPROGRAMS\TKL482\TKL482 manual.lnk" "$INSTDIR\TKL482.txt"
    CreateShortcut "$SMPROGRAMS\TKL482\Uninstall TKL482.lnk" "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${KEY}" "DisplayName" "TKL482 ${VERSION}"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "TKL482 configuration suite"
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\TKL482.exe"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    !include "${FILES}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    SetShellVarContext all
    Delete "$SMPROGRAMS\TKL482\TKL482.lnk"
    Delete "$SMPROGRAMS\TKL482\TKL482 manual.lnk"
    Delete "$SMPROGRAMS\TKL482\Uninstall TKL482.lnk"
    RMDir "$SMPROGRAMS\TKL482"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
