<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AtomicFile</name>
    <message>
        <source>cannot create %1</source>
        <translation>cannot create %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to something that is not a regular file (not replaced)</source>
        <translation>%1 is a symbolic link to something that is not a regular file (not replaced)</translation>
    </message>
    <message>
        <source>%1 exists and is not a regular file (not replaced)</source>
        <translation>%1 exists and is not a regular file (not replaced)</translation>
    </message>
    <message>
        <source>cannot create a temporary file beside %1</source>
        <translation>cannot create a temporary file beside %1</translation>
    </message>
    <message>
        <source>no file is open</source>
        <translation>no file is open</translation>
    </message>
    <message>
        <source>cannot write %1: the input would be overwritten</source>
        <translation>cannot write %1: the input would be overwritten</translation>
    </message>
    <message>
        <source>cannot write %1: it is the input %2, which would be overwritten</source>
        <translation>cannot write %1: it is the input %2, which would be overwritten</translation>
    </message>
</context>
<context>
    <name>BitmapDecoder</name>
    <message>
        <source>%1 byte</source>
        <translation>%1 byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>it is not a bitmap</source>
        <translation>it is not a bitmap</translation>
    </message>
    <message>
        <source>it is cut short inside its file header (%1)</source>
        <translation>it is cut short inside its file header (%1)</translation>
    </message>
    <message>
        <source>its information header of %1 bytes is not one of the kinds taken (12, 40, 52, 56, 64, 108 or 124 bytes)</source>
        <translation>its information header of %1 bytes is not one of the kinds taken (12, 40, 52, 56, 64, 108 or 124 bytes)</translation>
    </message>
    <message>
        <source>it is cut short inside its information header (%1)</source>
        <translation>it is cut short inside its information header (%1)</translation>
    </message>
    <message>
        <source>its size %1 x %2 pixels is not a picture</source>
        <translation>its size %1 x %2 pixels is not a picture</translation>
    </message>
    <message>
        <source>it has %1 colour planes (1 expected)</source>
        <translation>it has %1 colour planes (1 expected)</translation>
    </message>
    <message>
        <source>its %1 bits a pixel are not taken (1, 4, 8, 16, 24 or 32)</source>
        <translation>its %1 bits a pixel are not taken (1, 4, 8, 16, 24 or 32)</translation>
    </message>
    <message>
        <source>its compression %1 is not taken with %2 bits a pixel</source>
        <translation>its compression %1 is not taken with %2 bits a pixel</translation>
    </message>
    <message>
        <source>it is stored top-down, which RLE-coded bitmaps cannot be</source>
        <translation>it is stored top-down, which RLE-coded bitmaps cannot be</translation>
    </message>
    <message>
        <source>it is cut short inside its colour masks (%1)</source>
        <translation>it is cut short inside its colour masks (%1)</translation>
    </message>
    <message>
        <source>its colour masks %1, %2, %3 are not fields of contiguous bits within %4 bits</source>
        <translation>its colour masks %1, %2, %3 are not fields of contiguous bits within %4 bits</translation>
    </message>
    <message>
        <source>its palette of %1 colours is longer than 256</source>
        <translation>its palette of %1 colours is longer than 256</translation>
    </message>
    <message>
        <source>it is cut short: its headers and palette end at byte %1, but the file has only %2</source>
        <translation>it is cut short: its headers and palette end at byte %1, but the file has only %2</translation>
    </message>
    <message>
        <source>its pixel data start at byte %1, inside its headers and palette, which end at byte %2</source>
        <translation>its pixel data start at byte %1, inside its headers and palette, which end at byte %2</translation>
    </message>
    <message>
        <source>it is cut short: its pixel data start at byte %1, but the file has only %2</source>
        <translation>it is cut short: its pixel data start at byte %1, but the file has only %2</translation>
    </message>
    <message>
        <source>a pixel uses colour %1 of a palette of %2</source>
        <translation>a pixel uses colour %1 of a palette of %2</translation>
    </message>
    <message>
        <source>it is cut short: its pixel data end at byte %1, but the file has only %2</source>
        <translation>it is cut short: its pixel data end at byte %1, but the file has only %2</translation>
    </message>
    <message>
        <source>it is cut short: its RLE-coded pixel data end at byte %1 without the end-of-bitmap mark</source>
        <translation>it is cut short: its RLE-coded pixel data end at byte %1 without the end-of-bitmap mark</translation>
    </message>
    <message>
        <source>a run of its RLE-coded pixels goes past the end of a row</source>
        <translation>a run of its RLE-coded pixels goes past the end of a row</translation>
    </message>
    <message>
        <source>a run of its RLE-coded pixels goes past the end of the picture</source>
        <translation>a run of its RLE-coded pixels goes past the end of the picture</translation>
    </message>
    <message>
        <source>its RLE-coded pixel data go on past the last of its %1 rows at byte %2</source>
        <translation>its RLE-coded pixel data go on past the last of its %1 rows at byte %2</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 zentro</source>
        <translation>About zentro</translation>
    </message>
    <message>
        <source>zentro V1.0</source>
        <translation>zentro V1.0</translation>
    </message>
    <message>
        <source>Copyright (C) 2025-2026</source>
        <translation>Copyright (C) 2025-2026</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CHeaderGenDlg</name>
    <message>
        <source>Header Generation</source>
        <translation>Header Generation</translation>
    </message>
    <message>
        <source>Step 1. File selection</source>
        <translation>Step 1. File selection</translation>
    </message>
    <message>
        <source>File Open</source>
        <translation>File Open</translation>
    </message>
    <message>
        <source>..</source>
        <translation>..</translation>
    </message>
    <message>
        <source>Step 2. Option</source>
        <translation>Step 2. Option</translation>
    </message>
    <message>
        <source>-C Convert to Binary data With Offset. [Code Area]</source>
        <translation>-C Convert to Binary data With Offset. [Code Area]</translation>
    </message>
    <message>
        <source>-I Convert to Binary data Without Offset.[Code Area]</source>
        <translation>-I Convert to Binary data Without Offset.[Code Area]</translation>
    </message>
    <message>
        <source>-N Don&apos;t Convert to Binary data.[Code Area]</source>
        <translation>-N Don&apos;t Convert to Binary data.[Code Area]</translation>
    </message>
    <message>
        <source>-S Don&apos;t Convert to Binary data.[External Flash Area]</source>
        <translation>-S Don&apos;t Convert to Binary data.[External Flash Area]</translation>
    </message>
    <message>
        <source>-M Don&apos;t Convert to Binary data With Offset.[Code Area]</source>
        <translation>-M Don&apos;t Convert to Binary data With Offset.[Code Area]</translation>
    </message>
    <message>
        <source>Step 3. Offset</source>
        <translation>Step 3. Offset</translation>
    </message>
    <message>
        <source>Step 4. Start convert</source>
        <translation>Step 4. Start convert</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Report:</source>
        <translation>Report:</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
</context>
<context>
    <name>CHistoryDlg</name>
    <message>
        <source>语音</source>
        <translation>voice</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>map</translation>
    </message>
    <message>
        <source>软件</source>
        <translation>software</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>completed</translation>
    </message>
    <message>
        <source>USB没连接</source>
        <translation>USB not connected</translation>
    </message>
    <message>
        <source>未选择文件</source>
        <translation>nothing selected</translation>
    </message>
    <message>
        <source>无加密方式</source>
        <translation>no variant keys</translation>
    </message>
    <message>
        <source>临时文件夹错误</source>
        <translation>temporary folder error</translation>
    </message>
    <message>
        <source>数据与下载工具不配对</source>
        <translation>package does not match</translation>
    </message>
    <message>
        <source>USB断开</source>
        <translation>USB disconnected</translation>
    </message>
    <message>
        <source>COM口未连接</source>
        <translation>COM port not connected</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>正在更新</source>
        <translation>already updating</translation>
    </message>
    <message>
        <source>更新记录</source>
        <translation>Update history</translation>
    </message>
    <message>
        <source>只显示失败的</source>
        <translation>Failed runs only</translation>
    </message>
    <message>
        <source>导出CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Variant</translation>
    </message>
    <message>
        <source>升级包</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>× 失败</source>
        <translation>× failed</translation>
    </message>
    <message>
        <source>× 中断</source>
        <translation>× interrupted</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2（%3）</source>
        <translation>%1 %2 (%3)</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>window</translation>
    </message>
    <message>
        <source>命令行</source>
        <translation>command line</translation>
    </message>
    <message>
        <source>工作站 #%1</source>
        <translation>station #%1</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>station</translation>
    </message>
    <message>
        <source>无法读取更新记录。
%1</source>
        <translation>The update history cannot be read.
%1</translation>
    </message>
    <message>
        <source>最近的 %1 条记录</source>
        <translation>Newest %1 runs</translation>
    </message>
    <message>
        <source>共 %1 条记录</source>
        <translation>Runs: %1</translation>
    </message>
    <message>
        <source>CSV File(*.csv)|*.csv||</source>
        <translation>CSV File(*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>导出失败。
%1</source>
        <translation>The export failed.
%1</translation>
    </message>
    <message>
        <source>连续更新 #%1</source>
        <translation>Station mode #%1</translation>
    </message>
    <message>
        <source>连续更新</source>
        <translation>Station mode</translation>
    </message>
    <message>
        <source>全部工位</source>
        <translation>All stations</translation>
    </message>
    <message>
        <source>工位</source>
        <translation>Station</translation>
    </message>
</context>
<context>
    <name>CSelImgFiles</name>
    <message>
        <source>Select Image Files</source>
        <translation>Select Image Files</translation>
    </message>
    <message>
        <source>Source Image Files:</source>
        <translation>Source Image Files:</translation>
    </message>
    <message>
        <source>AddFiles</source>
        <translation>AddFiles</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>MoveUp</source>
        <translation>MoveUp</translation>
    </message>
    <message>
        <source>MoveDown</source>
        <translation>MoveDown</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Display speed:</source>
        <translation>Display speed:</translation>
    </message>
    <message>
        <source>Output file name:</source>
        <translation>Output file name:</translation>
    </message>
    <message>
        <source>Temp file clean</source>
        <translation>Temp file clean</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSelWavFiles</name>
    <message>
        <source>A voice conversion is still running. Wait until it has finished, then press OK again.</source>
        <translation>A voice conversion is still running. Wait until it has finished, then press OK again.</translation>
    </message>
    <message>
        <source>VOXA Data Generation</source>
        <translation>VOXA Data Generation</translation>
    </message>
    <message>
        <source>Source Wave Files:</source>
        <translation>Source Wave Files:</translation>
    </message>
    <message>
        <source>AddFiles</source>
        <translation>AddFiles</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>MoveUp</source>
        <translation>MoveUp</translation>
    </message>
    <message>
        <source>MoveDown</source>
        <translation>MoveDown</translation>
    </message>
    <message>
        <source>N bit Comp change</source>
        <translation>N bit Comp change</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Output file name:</source>
        <translation>Output file name:</translation>
    </message>
    <message>
        <source>Temp file clean</source>
        <translation>Temp file clean</translation>
    </message>
    <message>
        <source>Freq, N bit Comp save</source>
        <translation>Freq, N bit Comp save</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSetComForm</name>
    <message>
        <source>Please enter an integer between 1 and 10.</source>
        <translation>Please enter an integer between 1 and 10.</translation>
    </message>
    <message>
        <source>COM Port Setting</source>
        <translation>COM Port Setting</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>COM Port:</source>
        <translation>COM Port:</translation>
    </message>
    <message>
        <source>Speed :</source>
        <translation>Speed :</translation>
    </message>
</context>
<context>
    <name>CStationDlg</name>
    <message>
        <source>; </source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>连续更新</source>
        <translation>Station mode</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Sound at each device&apos;s end</source>
        <translation>Sound at each device&apos;s end</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>The station could not start</source>
        <translation>The station could not start</translation>
    </message>
    <message>
        <source>cannot load the USB library libZorvexUSB.so: the station would never find a device</source>
        <translation>cannot load the USB library libZorvexUSB.so: the station would never find a device</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>The station has ended</source>
        <translation>The station has ended</translation>
    </message>
    <message>
        <source>Passed: %1    Failed: %2    Devices per hour: %3</source>
        <translation>Passed: %1    Failed: %2    Devices per hour: %3</translation>
    </message>
    <message>
        <source>Stopping once the image being sent has finished…</source>
        <translation>Stopping once the image being sent has finished…</translation>
    </message>
    <message>
        <source>Waiting for device %1: plug it in</source>
        <translation>Waiting for device %1: plug it in</translation>
    </message>
    <message>
        <source>Updating device %1</source>
        <translation>Updating device %1</translation>
    </message>
    <message>
        <source>Updating device %1: %2</source>
        <translation>Updating device %1: %2</translation>
    </message>
    <message>
        <source>Device %1: passed</source>
        <translation>Device %1: passed</translation>
    </message>
    <message>
        <source>Device %1: failed</source>
        <translation>Device %1: failed</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>Unplug device %1</source>
        <translation>Unplug device %1</translation>
    </message>
</context>
<context>
    <name>CUsbDwn</name>
    <message>
        <source>下载状态</source>
        <translation>Download status</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>下载:</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>下载速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Time elapsed:</source>
        <translation>Time elapsed:</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>sec</translation>
    </message>
</context>
<context>
    <name>CZentroDlg</name>
    <message>
        <source>正在更新电子狗，是否停止更新？
（正在传送的文件传送完后停止）</source>
        <translation>The e-dog is being updated. Stop the update?
(It stops once the file being sent is complete.)</translation>
    </message>
    <message>
        <source>GPS更新服务</source>
        <translation>GPS Update Service</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>File  :</source>
        <translation>File  :</translation>
    </message>
    <message>
        <source>COM Port :</source>
        <translation>COM Port :</translation>
    </message>
    <message>
        <source>VOXA Data Generation</source>
        <translation>VOXA Data Generation</translation>
    </message>
    <message>
        <source>BaudRate :</source>
        <translation>BaudRate :</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>STEP. 2</source>
        <translation>STEP. 2</translation>
    </message>
    <message>
        <source>STEP. 1</source>
        <translation>STEP. 1</translation>
    </message>
    <message>
        <source>STEP. 3</source>
        <translation>STEP. 3</translation>
    </message>
    <message>
        <source>Console Output : </source>
        <translation>Console Output : </translation>
    </message>
    <message>
        <source>Header Generation</source>
        <translation>Header Generation</translation>
    </message>
    <message>
        <source>Select Imgae Files</source>
        <translation>Select Imgae Files</translation>
    </message>
    <message>
        <source>USB: OK</source>
        <translation>USB: OK</translation>
    </message>
    <message>
        <source>Read USB</source>
        <translation>Read USB</translation>
    </message>
    <message>
        <source>Status Monitor Window:</source>
        <translation>Status Monitor Window:</translation>
    </message>
    <message>
        <source>Button4</source>
        <translation>Button4</translation>
    </message>
    <message>
        <source>更新选择</source>
        <translation>What to update</translation>
    </message>
    <message>
        <source>语音</source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>软件</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>更新说明</source>
        <translation>Update notes</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>选择加密方式</source>
        <translation>Device variant</translation>
    </message>
    <message>
        <source>加密A</source>
        <translation>Variant A</translation>
    </message>
    <message>
        <source>加密B</source>
        <translation>Variant B</translation>
    </message>
    <message>
        <source>加密C</source>
        <translation>Variant C</translation>
    </message>
    <message>
        <source>加密D</source>
        <translation>Variant D</translation>
    </message>
    <message>
        <source>加密E</source>
        <translation>Variant E</translation>
    </message>
    <message>
        <source>加密F</source>
        <translation>Variant F</translation>
    </message>
    <message>
        <source>加密G</source>
        <translation>Variant G</translation>
    </message>
    <message>
        <source>加密H</source>
        <translation>Variant H</translation>
    </message>
    <message>
        <source>更新记录</source>
        <translation>Update history</translation>
    </message>
    <message>
        <source>连续更新...</source>
        <translation>Station mode...</translation>
    </message>
    <message>
        <source>升级包的版本比本机已安装过的旧：
%1

仍要安装这个旧版本吗？</source>
        <translation>The update package is an older release than one already installed here:
%1

Install this older release anyway?</translation>
    </message>
</context>
<context>
    <name>DownloadImage</name>
    <message>
        <source>short (fewer than 15 bytes)</source>
        <translation>short (fewer than 15 bytes)</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker</source>
        <translation>no &apos;$&apos; marker</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds only %2 bytes, not even its %3-byte header block</source>
        <translation>image cut short: its header declares %1 payload bytes, the file holds only %2 bytes, not even its %3-byte header block</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds %2</source>
        <translation>image cut short: its header declares %1 payload bytes, the file holds %2</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>HeaderGen</name>
    <message>
        <source> &gt;&gt; Cannot read input(1) file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Cannot read input(1) file.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Cannot write output file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Cannot write output file.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Error reading input file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Error reading input file.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Error writing output file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Error writing output file.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Input file name check error: the input would be overwritten ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Input file name check error: the input would be overwritten ..Exit.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Input file name check error: the name is too short ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Input file name check error: the name is too short ..Exit.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Convert flag check error ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; Convert flag check error ..Exit.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; No new image was written ([%1] is as it was).<byte value="xd"/>
</source>
        <translation> &gt;&gt; No new image was written ([%1] is as it was).<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>cannot make the folder %1: %2</source>
        <translation>cannot make the folder %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>no home folder (neither XDG_STATE_HOME nor HOME is set)</source>
        <translation>no home folder (neither XDG_STATE_HOME nor HOME is set)</translation>
    </message>
    <message>
        <source>locked by another program (waited %1 ms)</source>
        <translation>locked by another program (waited %1 ms)</translation>
    </message>
    <message>
        <source>history file %1: cannot open: %2</source>
        <translation>history file %1: cannot open: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot read: %2</source>
        <translation>history file %1: cannot read: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot write: %2</source>
        <translation>history file %1: cannot write: %2</translation>
    </message>
    <message>
        <source>history file %1: %2</source>
        <translation>history file %1: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot be switched to WAL mode</source>
        <translation>history file %1: cannot be switched to WAL mode</translation>
    </message>
    <message>
        <source>history file %1 was written by a newer zentro (layout %2, this one knows %3)</source>
        <translation>history file %1 was written by a newer zentro (layout %2, this one knows %3)</translation>
    </message>
    <message>
        <source>history file %1 is damaged and cannot be renamed: %2</source>
        <translation>history file %1 is damaged and cannot be renamed: %2</translation>
    </message>
    <message>
        <source>history file %1 was damaged: kept as %2, a new one was started</source>
        <translation>history file %1 was damaged: kept as %2, a new one was started</translation>
    </message>
    <message>
        <source>history file %1: not open for writing</source>
        <translation>history file %1: not open for writing</translation>
    </message>
    <message>
        <source>history file %1: not open</source>
        <translation>history file %1: not open</translation>
    </message>
    <message>
        <source>history file %1: %2 is not a regular file</source>
        <translation>history file %1: %2 is not a regular file</translation>
    </message>
    <message>
        <source>history file %1 is damaged: %2</source>
        <translation>history file %1 is damaged: %2</translation>
    </message>
    <message>
        <source>history file %1 is damaged (%2): %3 runs could be read, the rest cannot</source>
        <translation>history file %1 is damaged (%2): %3 runs could be read, the rest cannot</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>libcrypto computes no SHA-256</source>
        <translation>libcrypto computes no SHA-256</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>the package&apos;s SHA-256 is not recorded: %1</source>
        <translation>the package&apos;s SHA-256 is not recorded: %1</translation>
    </message>
    <message>
        <source>cannot make %1: %2</source>
        <translation>cannot make %1: %2</translation>
    </message>
</context>
<context>
    <name>HistoryServer</name>
    <message>
        <source>the history server set in %1 is not used: libpq cannot read its connection string</source>
        <translation>the history server set in %1 is not used: libpq cannot read its connection string</translation>
    </message>
    <message>
        <source>cannot reach the history server: %1</source>
        <translation>cannot reach the history server: %1</translation>
    </message>
    <message>
        <source>no answer within %1 s (connect_timeout)</source>
        <translation>no answer within %1 s (connect_timeout)</translation>
    </message>
    <message>
        <source>the connection to the history server was lost: %1</source>
        <translation>the connection to the history server was lost: %1</translation>
    </message>
    <message>
        <source>not connected to the history server</source>
        <translation>not connected to the history server</translation>
    </message>
    <message>
        <source>no answer from the history server within %1 s</source>
        <translation>no answer from the history server within %1 s</translation>
    </message>
    <message>
        <source>the history server refused: %1</source>
        <translation>the history server refused: %1</translation>
    </message>
    <message>
        <source>the history server&apos;s tables are of a newer layout (%1; this zentro writes %2)</source>
        <translation>the history server&apos;s tables are of a newer layout (%1; this zentro writes %2)</translation>
    </message>
    <message>
        <source>no answer from the history server for %1 s</source>
        <translation>no answer from the history server for %1 s</translation>
    </message>
    <message>
        <source>the copy to the history server waits: %1</source>
        <translation>the copy to the history server waits: %1</translation>
    </message>
</context>
<context>
    <name>HistoryTable</name>
    <message>
        <source>STARTED (UTC)</source>
        <translation>STARTED (UTC)</translation>
    </message>
    <message>
        <source>RESULT</source>
        <translation>RESULT</translation>
    </message>
    <message>
        <source>OUTCOME</source>
        <translation>OUTCOME</translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation>SOURCE</translation>
    </message>
    <message>
        <source>VARIANT</source>
        <translation>VARIANT</translation>
    </message>
    <message>
        <source>PACKAGE</source>
        <translation>PACKAGE</translation>
    </message>
    <message>
        <source>IMAGES</source>
        <translation>IMAGES</translation>
    </message>
    <message>
        <source>HOST</source>
        <translation>HOST</translation>
    </message>
</context>
<context>
    <name>ImageData</name>
    <message>
        <source>The picture &quot;%1&quot; is %2 x %3 pixels: an empty picture cannot be converted.</source>
        <translation>The picture &quot;%1&quot; is %2 x %3 pixels: an empty picture cannot be converted.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; is %2 x %3 pixels: a picture may be at most %4 x %5 pixels.</source>
        <translation>The picture &quot;%1&quot; is %2 x %3 pixels: a picture may be at most %4 x %5 pixels.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; could not be read: its pixels are missing.</source>
        <translation>The picture &quot;%1&quot; could not be read: its pixels are missing.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; (%2 x %3 pixels) needs %4 runs: a run file holds at most %5.</source>
        <translation>The picture &quot;%1&quot; (%2 x %3 pixels) needs %4 runs: a run file holds at most %5.</translation>
    </message>
    <message>
        <source>The address &quot;%1&quot; is not a hexadecimal number.</source>
        <translation>The address &quot;%1&quot; is not a hexadecimal number.</translation>
    </message>
    <message>
        <source>The display speed &quot;%1&quot; is not a number of milliseconds.</source>
        <translation>The display speed &quot;%1&quot; is not a number of milliseconds.</translation>
    </message>
    <message>
        <source>%1 pictures are too many: one image holds at most %2.</source>
        <translation>%1 pictures are too many: one image holds at most %2.</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; would take the name of the download image: choose an output name that does not end in &quot;.h&quot;.</source>
        <translation>The C header &quot;%1&quot; would take the name of the download image: choose an output name that does not end in &quot;.h&quot;.</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; of the picture &quot;%2&quot; would overwrite the picture &quot;%3&quot;.</source>
        <translation>The run file &quot;%1&quot; of the picture &quot;%2&quot; would overwrite the picture &quot;%3&quot;.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; could not be read: %2</source>
        <translation>The picture &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>The pictures take %1 bytes: a download image holds at most %2.</source>
        <translation>The pictures take %1 bytes: a download image holds at most %2.</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; could not be created: %2</source>
        <translation>The run file &quot;%1&quot; could not be created: %2</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; could not be written: %2</source>
        <translation>The run file &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>The download image &quot;%1&quot; could not be written: %2</source>
        <translation>The download image &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; could not be written: %2</source>
        <translation>The C header &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>The download image &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</source>
        <translation>The download image &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</source>
        <translation>The C header &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Internal Error; the header names do not match the list.</source>
        <translation>Internal Error; the header names do not match the list.</translation>
    </message>
</context>
<context>
    <name>IntelHex</name>
    <message>
        <source> &gt;&gt; Hexadecimal Digit Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; Hexadecimal Digit Error in line %1!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Record Length Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; Record Length Error in line %1!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Checksum Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; Checksum Error in line %1!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Data Overlap Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; Data Overlap Error in line %1!<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>it is not in the program folder (%1)</source>
        <translation>it is not in the program folder (%1)</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
</context>
<context>
    <name>PackageSignature</name>
    <message>
        <source>signature: verified by key %1, trusted comment: %2</source>
        <translation>signature: verified by key %1, trusted comment: %2</translation>
    </message>
    <message>
        <source>signature: not checked (no package key installed)</source>
        <translation>signature: not checked (no package key installed)</translation>
    </message>
    <message>
        <source>signature: refused: %1</source>
        <translation>signature: refused: %1</translation>
    </message>
    <message>
        <source>the key line is not base64</source>
        <translation>the key line is not base64</translation>
    </message>
    <message>
        <source>the key line holds %1 bytes instead of %2</source>
        <translation>the key line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>the signature line is not base64</source>
        <translation>the signature line is not base64</translation>
    </message>
    <message>
        <source>the signature line holds %1 bytes instead of %2</source>
        <translation>the signature line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>the global signature line is not base64</source>
        <translation>the global signature line is not base64</translation>
    </message>
    <message>
        <source>the global signature line holds %1 bytes instead of %2</source>
        <translation>the global signature line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>line %1 has no line end (the file is cut short?)</source>
        <translation>line %1 has no line end (the file is cut short?)</translation>
    </message>
    <message>
        <source>line %1 holds a carriage return (DOS line ends?)</source>
        <translation>line %1 holds a carriage return (DOS line ends?)</translation>
    </message>
    <message>
        <source>%1 line instead of %2</source>
        <translation>%1 line instead of %2</translation>
    </message>
    <message>
        <source>%1 lines instead of %2</source>
        <translation>%1 lines instead of %2</translation>
    </message>
    <message>
        <source>line 1 does not start with &quot;untrusted comment: &quot;</source>
        <translation>line 1 does not start with &quot;untrusted comment: &quot;</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 is longer than %2 bytes</source>
        <translation>%1 is longer than %2 bytes</translation>
    </message>
    <message>
        <source>cannot hold the package in memory: %1</source>
        <translation>cannot hold the package in memory: %1</translation>
    </message>
    <message>
        <source>cannot read the package: %1</source>
        <translation>cannot read the package: %1</translation>
    </message>
    <message>
        <source>cannot seal the package&apos;s copy in memory: %1</source>
        <translation>cannot seal the package&apos;s copy in memory: %1</translation>
    </message>
    <message>
        <source>cannot hash the package</source>
        <translation>cannot hash the package</translation>
    </message>
    <message>
        <source>not an Ed25519 key</source>
        <translation>not an Ed25519 key</translation>
    </message>
    <message>
        <source>unknown signature algorithm</source>
        <translation>unknown signature algorithm</translation>
    </message>
    <message>
        <source>line 3 does not start with &quot;trusted comment: &quot;</source>
        <translation>line 3 does not start with &quot;trusted comment: &quot;</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>an installed package key cannot be read: %1</source>
        <translation>an installed package key cannot be read: %1</translation>
    </message>
    <message>
        <source>signed by key %1, which is not installed</source>
        <translation>signed by key %1, which is not installed</translation>
    </message>
    <message>
        <source>the trusted comment of the signature was changed</source>
        <translation>the trusted comment of the signature was changed</translation>
    </message>
    <message>
        <source>the signature does not match the package (it was changed or damaged)</source>
        <translation>the signature does not match the package (it was changed or damaged)</translation>
    </message>
    <message>
        <source>cannot map the package&apos;s copy in memory: %1</source>
        <translation>cannot map the package&apos;s copy in memory: %1</translation>
    </message>
    <message>
        <source>no signature file %1</source>
        <translation>no signature file %1</translation>
    </message>
    <message>
        <source>the signature file %1 is damaged: %2</source>
        <translation>the signature file %1 is damaged: %2</translation>
    </message>
    <message>
        <source>%1 is not a key file: a package key&apos;s name ends in &quot;.pub&quot;</source>
        <translation>%1 is not a key file: a package key&apos;s name ends in &quot;.pub&quot;</translation>
    </message>
    <message>
        <source>signatures cannot be checked here: %1</source>
        <translation>signatures cannot be checked here: %1</translation>
    </message>
    <message>
        <source>release unknown</source>
        <translation>release unknown</translation>
    </message>
    <message>
        <source>release %1</source>
        <translation>release %1</translation>
    </message>
</context>
<context>
    <name>PackageSigning</name>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>cannot hash %1</source>
        <translation>cannot hash %1</translation>
    </message>
    <message>
        <source>not an Ed25519 secret key</source>
        <translation>not an Ed25519 secret key</translation>
    </message>
    <message>
        <source>the key is protected in an unknown way</source>
        <translation>the key is protected in an unknown way</translation>
    </message>
    <message>
        <source>unknown checksum algorithm of the key</source>
        <translation>unknown checksum algorithm of the key</translation>
    </message>
    <message>
        <source>cannot derive the key from its password (scrypt needs %1 MiB of memory)</source>
        <translation>cannot derive the key from its password (scrypt needs %1 MiB of memory)</translation>
    </message>
    <message>
        <source>wrong password (or a damaged key)</source>
        <translation>wrong password (or a damaged key)</translation>
    </message>
    <message>
        <source>the key is damaged (its checksum does not match)</source>
        <translation>the key is damaged (its checksum does not match)</translation>
    </message>
    <message>
        <source>the secret key is not open</source>
        <translation>the secret key is not open</translation>
    </message>
    <message>
        <source>a trusted comment is one line</source>
        <translation>a trusted comment is one line</translation>
    </message>
</context>
<context>
    <name>PictureImage</name>
    <message>
        <source>too short for a picture image</source>
        <translation>too short for a picture image</translation>
    </message>
    <message>
        <source>no download header</source>
        <translation>no download header</translation>
    </message>
    <message>
        <source>not for Serial or NAND flash</source>
        <translation>not for Serial or NAND flash</translation>
    </message>
    <message>
        <source>no position table</source>
        <translation>no position table</translation>
    </message>
    <message>
        <source>picture %1: its address does not mark its run file</source>
        <translation>picture %1: its address does not mark its run file</translation>
    </message>
    <message>
        <source>picture %1: not a run file</source>
        <translation>picture %1: not a run file</translation>
    </message>
    <message>
        <source>its runs cannot be read</source>
        <translation>its runs cannot be read</translation>
    </message>
    <message>
        <source>its runs do not cover %1 x %2 pixels</source>
        <translation>its runs do not cover %1 x %2 pixels</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>cannot open %1</translation>
    </message>
</context>
<context>
    <name>PictureModule</name>
    <message>
        <source>cannot load the picture module %1: %2</source>
        <translation>cannot load the picture module %1: %2</translation>
    </message>
    <message>
        <source>the picture module %1 is of another build of zentro</source>
        <translation>the picture module %1 is of another build of zentro</translation>
    </message>
</context>
<context>
    <name>PictureReader</name>
    <message>
        <source>it is not a picture (a BMP or PNG file)</source>
        <translation>it is not a picture (a BMP or PNG file)</translation>
    </message>
    <message>
        <source>its format, %1, is not taken: use a BMP or PNG picture</source>
        <translation>its format, %1, is not taken: use a BMP or PNG picture</translation>
    </message>
    <message>
        <source>its %1 data cannot be decoded: the file is cut short or damaged</source>
        <translation>its %1 data cannot be decoded: the file is cut short or damaged</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB, far more than a picture of at most 255 x 255 pixels takes</source>
        <translation>the file is larger than %1 MiB, far more than a picture of at most 255 x 255 pixels takes</translation>
    </message>
    <message>
        <source>cannot hold %1 x %2 pixels</source>
        <translation>cannot hold %1 x %2 pixels</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>no parity</source>
        <translation>no parity</translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation>odd parity</translation>
    </message>
    <message>
        <source>even parity</source>
        <translation>even parity</translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation>mark parity</translation>
    </message>
    <message>
        <source>space parity</source>
        <translation>space parity</translation>
    </message>
    <message>
        <source>an unknown parity</source>
        <translation>an unknown parity</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>1 stop bit</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>1.5 stop bits</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>2 stop bits</translation>
    </message>
    <message>
        <source>an unknown number of stop bits</source>
        <translation>an unknown number of stop bits</translation>
    </message>
    <message>
        <source>%1 is already open</source>
        <translation>%1 is already open</translation>
    </message>
    <message>
        <source>no serial port is named COM%1</source>
        <translation>no serial port is named COM%1</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 is in use by another program</translation>
    </message>
    <message>
        <source>cannot start the receive thread of %1: %2</source>
        <translation>cannot start the receive thread of %1: %2</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1 is not open</translation>
    </message>
    <message>
        <source>%1 is not a serial line: %2</source>
        <translation>%1 is not a serial line: %2</translation>
    </message>
    <message>
        <source>%1 cannot be set to %2 bit/s, %3 data bits, %4, %5</source>
        <translation>%1 cannot be set to %2 bit/s, %3 data bits, %4, %5</translation>
    </message>
    <message>
        <source>%1 refused its line settings: %2</source>
        <translation>%1 refused its line settings: %2</translation>
    </message>
    <message>
        <source>%1 did not take the speed %2 bit/s</source>
        <translation>%1 did not take the speed %2 bit/s</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>%1 is not used: %2</source>
        <translation>%1 is not used: %2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>larger than %1 bytes</source>
        <translation>larger than %1 bytes</translation>
    </message>
    <message>
        <source>line %1 is neither [section] nor key = value</source>
        <translation>line %1 is neither [section] nor key = value</translation>
    </message>
</context>
<context>
    <name>SystemLibraries</name>
    <message>
        <source>cannot load %1: %2</source>
        <translation>cannot load %1: %2</translation>
    </message>
    <message>
        <source>%1 does not start</source>
        <translation>%1 does not start</translation>
    </message>
</context>
<context>
    <name>ToolTexts</name>
    <message>
        <source>The NAND start address %1 is not a multiple of %2 (the page size): use %3 or %4.</source>
        <translation>The NAND start address %1 is not a multiple of %2 (the page size): use %3 or %4.</translation>
    </message>
</context>
<context>
    <name>UartDownload</name>
    <message>
        <source>the serial port is not open</source>
        <translation>the serial port is not open</translation>
    </message>
    <message>
        <source>cannot open COM%1</source>
        <translation>cannot open COM%1</translation>
    </message>
    <message>
        <source>the serial port is not connected</source>
        <translation>the serial port is not connected</translation>
    </message>
    <message>
        <source>no image to send</source>
        <translation>no image to send</translation>
    </message>
    <message>
        <source>Error... (the device did not send its start byte &apos;C&apos;)</source>
        <translation>Error... (the device did not send its start byte &apos;C&apos;)</translation>
    </message>
    <message>
        <source>image cut short</source>
        <translation>image cut short</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1 (the device took %2 of %3 bytes)</source>
        <translation>%1 (the device took %2 of %3 bytes)</translation>
    </message>
    <message>
        <source>Error: no answer from the device</source>
        <translation>Error: no answer from the device</translation>
    </message>
    <message>
        <source>Error: too many NAKs</source>
        <translation>Error: too many NAKs</translation>
    </message>
    <message>
        <source>Error: download cancelled</source>
        <translation>Error: download cancelled</translation>
    </message>
</context>
<context>
    <name>UpdatePackage</name>
    <message>
        <source>cannot make a temporary folder in %1: %2</source>
        <translation>cannot make a temporary folder in %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>no folder to unpack into</source>
        <translation>no folder to unpack into</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot open the folder %1: %2</source>
        <translation>cannot open the folder %1: %2</translation>
    </message>
    <message>
        <source>the package directory is short (slot %1)</source>
        <translation>the package directory is short (slot %1)</translation>
    </message>
    <message>
        <source>slot %1: &apos;%2&apos; is not a plain file name</source>
        <translation>slot %1: &apos;%2&apos; is not a plain file name</translation>
    </message>
    <message>
        <source>%1 exists already (not replaced)</source>
        <translation>%1 exists already (not replaced)</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>cannot create %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>member %1 (&apos;%2&apos;) ends beyond the end of the package</source>
        <translation>member %1 (&apos;%2&apos;) ends beyond the end of the package</translation>
    </message>
    <message>
        <source>a package holds exactly 3 members, not %1</source>
        <translation>a package holds exactly 3 members, not %1</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is longer than 28 bytes</source>
        <translation>member name &apos;%1&apos; is longer than 28 bytes</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is not a plain file name</source>
        <translation>member name &apos;%1&apos; is not a plain file name</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is given twice</source>
        <translation>member name &apos;%1&apos; is given twice</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>member %1 is 4 GiB or larger</source>
        <translation>member %1 is 4 GiB or larger</translation>
    </message>
    <message>
        <source>%1 became shorter while it was packed</source>
        <translation>%1 became shorter while it was packed</translation>
    </message>
</context>
<context>
    <name>UpdateRecord</name>
    <message>
        <source>更新记录：%1<byte value="xd"/>
</source>
        <translation>Update history: %1<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>not sent (the run was stopped)</source>
        <translation>not sent (the run was stopped)</translation>
    </message>
    <message>
        <source>link lost before the image was sent</source>
        <translation>link lost before the image was sent</translation>
    </message>
    <message>
        <source>image missing</source>
        <translation>image missing</translation>
    </message>
    <message>
        <source>image too short</source>
        <translation>image too short</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker: package of another variant?</source>
        <translation>no &apos;$&apos; marker: package of another variant?</translation>
    </message>
    <message>
        <source>download did not go through</source>
        <translation>download did not go through</translation>
    </message>
</context>
<context>
    <name>UpdateRun</name>
    <message>
        <source>未找到语音文件</source>
        <translation>Voice file not found</translation>
    </message>
    <message>
        <source>语音文件更新失败!<byte value="xd"/>
</source>
        <translation>Voice update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败!</source>
        <translation>Voice update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件格式不符合要求，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file format not valid, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新开始！<byte value="xd"/>
</source>
        <translation>Voice update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件</source>
        <translation>Voice file</translation>
    </message>
    <message>
        <source>语音文件更新完成！<byte value="xd"/>
</source>
        <translation>Voice update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新成功!<byte value="xd"/>
</source>
        <translation>Voice updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败，！<byte value="xd"/>
</source>
        <translation>Voice update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误!<byte value="xd"/>
</source>
        <translation>Voice file error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Voice file incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Voice file incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>未找到数据文件</source>
        <translation>Data file not found</translation>
    </message>
    <message>
        <source>数据库文件更新失败!</source>
        <translation>Map update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file format error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新开始！<byte value="xd"/>
</source>
        <translation>Map update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Data file</translation>
    </message>
    <message>
        <source>数据库文件更新完成！<byte value="xd"/>
</source>
        <translation>Map update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新成功!<byte value="xd"/>
</source>
        <translation>Map updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库错误更新失败，！<byte value="xd"/>
</source>
        <translation>Map error, update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件错误!<byte value="xd"/>
</source>
        <translation>Map file error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Map file incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Map file incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!</source>
        <translation>Software update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Software error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Software format error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!<byte value="xd"/>
</source>
        <translation>Software update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新开始！<byte value="xd"/>
</source>
        <translation>E-dog software update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件文件</source>
        <translation>Software file</translation>
    </message>
    <message>
        <source>电子狗软件更新完成！<byte value="xd"/>
</source>
        <translation>E-dog software update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新成功!<byte value="xd"/>
</source>
        <translation>Software updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新失败，！<byte value="xd"/>
</source>
        <translation>E-dog software update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件错误!<byte value="xd"/>
</source>
        <translation>E-dog software error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Software incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Software incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Software incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>         USB没连接
<byte value="xd"/>请检查电子设备与电脑是不是连接正常!</source>
        <translation>         USB not connected
<byte value="xd"/>Please check that the device is properly connected to the computer!</translation>
    </message>
    <message>
        <source>请选择要升级的文件！</source>
        <translation>Please select what to update!</translation>
    </message>
    <message>
        <source>正在解压升级程序...<byte value="xd"/>
</source>
        <translation>Unpacking the update package...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据与下载工具不配对，请更换数据！</source>
        <translation>The update package does not match this tool, please replace it!</translation>
    </message>
    <message>
        <source>升级程序解压完成！<byte value="xd"/>
</source>
        <translation>Update package unpacked!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法创建或写入临时文件夹，请检查TMP所指的文件夹和磁盘空间！</source>
        <translation>Cannot create or write the temporary folder, please check the folder that TMP names and the free disk space!</translation>
    </message>
    <message>
        <source>升级包未经签名验证（未安装升级包公钥）<byte value="xd"/>
</source>
        <translation>Update package signature not checked (no package key installed)<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>升级包签名已验证：%1（密钥 %2）<byte value="xd"/>
</source>
        <translation>Update package signature verified: %1 (key %2)<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法验证升级包的签名，拒绝更新！</source>
        <translation>Cannot verify the update package&apos;s signature, update refused!</translation>
    </message>
    <message>
        <source>无法验证升级包的签名，拒绝更新！
原因：%1</source>
        <translation>Cannot verify the update package&apos;s signature, update refused!
Reason: %1</translation>
    </message>
    <message>
        <source>this package is release %1; release %2 has already been installed here</source>
        <translation>this package is release %1; release %2 has already been installed here</translation>
    </message>
    <message>
        <source>升级包的版本比本机已安装过的旧，拒绝更新！</source>
        <translation>The update package is an older release than one already installed here; update refused!</translation>
    </message>
</context>
<context>
    <name>UsbAccess</name>
    <message>
        <source>USB连接状态: 成功</source>
        <translation>USB: connected</translation>
    </message>
    <message>
        <source>USB连接状态: 失败</source>
        <translation>USB: not connected</translation>
    </message>
    <message>
        <source>电子狗设备错误！
</source>
        <translation>E-dog device error!
</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>UsbDownload</name>
    <message>
        <source>Download cancelled: the device had taken %1 of %2 bytes.</source>
        <translation>Download cancelled: the device had taken %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download cancelled: the device had taken at most %1 of %2 bytes.</source>
        <translation>Download cancelled: the device had taken at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking %1 of %2 bytes.</source>
        <translation>Download failed: the device went away after taking %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking at most %1 of %2 bytes.</source>
        <translation>Download failed: the device went away after taking at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it took no data for %3.</source>
        <translation>Download failed: the device took %1 of %2 bytes, then it took no data for %3.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it refused the data.</source>
        <translation>Download failed: the device took %1 of %2 bytes, then it refused the data.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it refused the data.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes, then it refused the data.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes.</source>
        <translation>Download failed: the device took %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away before it took the download header.</source>
        <translation>Download failed: the device went away before it took the download header.</translation>
    </message>
    <message>
        <source>Download failed: the device took no data for %1, not even the download header.</source>
        <translation>Download failed: the device took no data for %1, not even the download header.</translation>
    </message>
    <message>
        <source>Download failed: the device did not take the download header.</source>
        <translation>Download failed: the device did not take the download header.</translation>
    </message>
    <message>
        <source>Download image too short: %1 (%2 bytes; a download image has a 1024-byte header block)
</source>
        <translation>Download image too short: %1 (%2 bytes; a download image has a 1024-byte header block)
</translation>
    </message>
    <message>
        <source>the device did not pass the handshake of variant %1</source>
        <translation>the device did not pass the handshake of variant %1</translation>
    </message>
    <message>
        <source>cannot open the image %1 (not a regular file)</source>
        <translation>cannot open the image %1 (not a regular file)</translation>
    </message>
    <message>
        <source>cannot open the image %1</source>
        <translation>cannot open the image %1</translation>
    </message>
    <message>
        <source>the image %1 is larger than 4 GiB</source>
        <translation>the image %1 is larger than 4 GiB</translation>
    </message>
    <message>
        <source>could not read the whole image %1</source>
        <translation>could not read the whole image %1</translation>
    </message>
    <message>
        <source>no variant keys are installed</source>
        <translation>no variant keys are installed</translation>
    </message>
</context>
<context>
    <name>VariantKeys</name>
    <message>
        <source>缺少加密密钥（variants.ini），无法更新！</source>
        <translation>Variant keys (variants.ini) missing, cannot update!</translation>
    </message>
    <message>
        <source>the variant key file is larger than %1 bytes</source>
        <translation>the variant key file is larger than %1 bytes</translation>
    </message>
    <message>
        <source>the variant key file is not a regular file</source>
        <translation>the variant key file is not a regular file</translation>
    </message>
    <message>
        <source>cannot open the variant key file</source>
        <translation>cannot open the variant key file</translation>
    </message>
    <message>
        <source>malformed section header</source>
        <translation>malformed section header</translation>
    </message>
    <message>
        <source>unknown section</source>
        <translation>unknown section</translation>
    </message>
    <message>
        <source>expected key=value</source>
        <translation>expected key=value</translation>
    </message>
    <message>
        <source>identity keys are 1 to 8</source>
        <translation>identity keys are 1 to 8</translation>
    </message>
    <message>
        <source>identity given twice</source>
        <translation>identity given twice</translation>
    </message>
    <message>
        <source>an identity must be exactly 15 characters</source>
        <translation>an identity must be exactly 15 characters</translation>
    </message>
    <message>
        <source>an identity holds printable ASCII characters 0x21 to 0x7E only</source>
        <translation>an identity holds printable ASCII characters 0x21 to 0x7E only</translation>
    </message>
    <message>
        <source>the handshake section holds table= only</source>
        <translation>the handshake section holds table= only</translation>
    </message>
    <message>
        <source>the table must be 512 hexadecimal digits</source>
        <translation>the table must be 512 hexadecimal digits</translation>
    </message>
    <message>
        <source>key outside a section</source>
        <translation>key outside a section</translation>
    </message>
    <message>
        <source>identity %1 is missing</source>
        <translation>identity %1 is missing</translation>
    </message>
    <message>
        <source>the handshake table is missing</source>
        <translation>the handshake table is missing</translation>
    </message>
</context>
<context>
    <name>VoiceData</name>
    <message>
        <source>The start address must be a hexadecimal number of at most 8 digits (for example 10000).</source>
        <translation>The start address must be a hexadecimal number of at most 8 digits (for example 10000).</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>Too many wave files: %1. The file table holds at most %2.</source>
        <translation>Too many wave files: %1. The file table holds at most %2.</translation>
    </message>
    <message>
        <source>Internal Error; the rate and bit lists do not match the file list.</source>
        <translation>Internal Error; the rate and bit lists do not match the file list.</translation>
    </message>
    <message>
        <source>%1
The sample rate %2 does not fit the file table (0 to 65535 Hz).</source>
        <translation>%1
The sample rate %2 does not fit the file table (0 to 65535 Hz).</translation>
    </message>
    <message>
        <source>The output file name &quot;%1&quot; cannot be used: the data file and the C header need two different names.</source>
        <translation>The output file name &quot;%1&quot; cannot be used: the data file and the C header need two different names.</translation>
    </message>
    <message>
        <source>%1
The wave file changed while it was encoded.</source>
        <translation>%1
The wave file changed while it was encoded.</translation>
    </message>
    <message>
        <source>%1
The encoded file is empty: the wave file has no samples.</source>
        <translation>%1
The encoded file is empty: the wave file has no samples.</translation>
    </message>
    <message>
        <source>%1
The device address or size of this file does not fit the file table&apos;s 24 bits.</source>
        <translation>%1
The device address or size of this file does not fit the file table&apos;s 24 bits.</translation>
    </message>
    <message>
        <source>The voice data would be too large for a download image.</source>
        <translation>The voice data would be too large for a download image.</translation>
    </message>
    <message>
        <source>%1
The encoded file changed during the run.</source>
        <translation>%1
The encoded file changed during the run.</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>Could not read %1: %2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; would overwrite the wave file &quot;%2&quot;.</source>
        <translation>The file &quot;%1&quot; would overwrite the wave file &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>VoiceImage</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</source>
        <translation>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>cannot open %1</translation>
    </message>
</context>
<context>
    <name>WaveInfo</name>
    <message>
        <source>%1
Unexpected file format: not a RIFF/WAVE file with a &quot;fmt &quot; chunk.</source>
        <translation>%1
Unexpected file format: not a RIFF/WAVE file with a &quot;fmt &quot; chunk.</translation>
    </message>
    <message>
        <source>%1
The file became shorter while it was read.</source>
        <translation>%1
The file became shorter while it was read.</translation>
    </message>
    <message>
        <source>%1
The file is cut short: its data chunk claims %2 bytes of samples, but the file holds only %3.</source>
        <translation>%1
The file is cut short: its data chunk claims %2 bytes of samples, but the file holds only %3.</translation>
    </message>
    <message>
        <source>%1
The file is cut short: it ends %2 bytes into the chunk header at byte %3.</source>
        <translation>%1
The file is cut short: it ends %2 bytes into the chunk header at byte %3.</translation>
    </message>
    <message>
        <source>%1
The file is cut short: its &quot;%2&quot; chunk claims %3 bytes, but the file holds only %4 of them.</source>
        <translation>%1
The file is cut short: its &quot;%2&quot; chunk claims %3 bytes, but the file holds only %4 of them.</translation>
    </message>
    <message>
        <source>%1
The file is cut short.</source>
        <translation>%1
The file is cut short.</translation>
    </message>
    <message>
        <source>%1
The file could not be opened or read (%2).</source>
        <translation>%1
The file could not be opened or read (%2).</translation>
    </message>
    <message>
        <source>%1
The file could not be opened or read.</source>
        <translation>%1
The file could not be opened or read.</translation>
    </message>
    <message>
        <source>%1 is sampled at %2 Hz, while most of the list is at %3 Hz.</source>
        <translation>%1 is sampled at %2 Hz, while most of the list is at %3 Hz.</translation>
    </message>
    <message>
        <source>%1 is sampled at %2 Hz; the device plays %3 Hz.</source>
        <translation>%1 is sampled at %2 Hz; the device plays %3 Hz.</translation>
    </message>
    <message>
        <source>%1 wave files are sampled at %2 Hz; the device plays %3 Hz.</source>
        <translation>%1 wave files are sampled at %2 Hz; the device plays %3 Hz.</translation>
    </message>
</context>
<context>
    <name>zentro</name>
    <message>
        <source>Usage: zentro [--variant X] [--help]

Opens the zentro window, which updates a GPS speed-camera warning device
(e-dog) from this PC: tick Voice (voice data), Map (map database) and/or
Software (device software) and press Update. zentro unpacks the update
package qdpk.dll from its program folder into a temporary folder (in
$TMP, else $TMPDIR, else /tmp) and sends each image to the device over
USB, through the device maker&apos;s library libZorvexUSB.so in the program
folder, or over a serial line. Right-click the window for the About box.

The program folder is the folder of the zentro program itself, also when
it is started through a link. It holds qdpk.dll (the update package),
variants.ini (the variant keys) and libZorvexUSB.so.

The window serves one device variant (A to H), shown beside the USB
status line: the one --variant gives, else variant= under [device] in
~/.config/zentro/zentro.conf or /etc/zentro/zentro.conf, else D.

Options:
  --variant X  the device variant, A to H
  -h, --help   show this help and end

Without a display, use zentro-tool update for the same update.
</source>
        <translation>Usage: zentro [--variant X] [--help]

Opens the zentro window, which updates a GPS speed-camera warning device
(e-dog) from this PC: tick Voice (voice data), Map (map database) and/or
Software (device software) and press Update. zentro unpacks the update
package qdpk.dll from its program folder into a temporary folder (in
$TMP, else $TMPDIR, else /tmp) and sends each image to the device over
USB, through the device maker&apos;s library libZorvexUSB.so in the program
folder, or over a serial line. Right-click the window for the About box.

The program folder is the folder of the zentro program itself, also when
it is started through a link. It holds qdpk.dll (the update package),
variants.ini (the variant keys) and libZorvexUSB.so.

The window serves one device variant (A to H), shown beside the USB
status line: the one --variant gives, else variant= under [device] in
~/.config/zentro/zentro.conf or /etc/zentro/zentro.conf, else D.

Options:
  --variant X  the device variant, A to H
  -h, --help   show this help and end

Without a display, use zentro-tool update for the same update.
</translation>
    </message>
    <message>
        <source>--variant takes a letter from A to H</source>
        <translation>--variant takes a letter from A to H</translation>
    </message>
    <message>
        <source>%1: variant = %2 is not a device variant (A to H); the window serves D</source>
        <translation>%1: variant = %2 is not a device variant (A to H); the window serves D</translation>
    </message>
</context>
<context>
    <name>zentro-tool</name>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>cannot make %1: %2</source>
        <translation>cannot make %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>device variant A..H (default D)</source>
        <translation>device variant A..H (default D)</translation>
    </message>
    <message>
        <source>variant keys (default: variants.ini beside the program)</source>
        <translation>variant keys (default: variants.ini beside the program)</translation>
    </message>
    <message>
        <source>zentro-tool %1: %2 (see &apos;zentro-tool %1 --help&apos;)</source>
        <translation>zentro-tool %1: %2 (see &apos;zentro-tool %1 --help&apos;)</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 given twice</translation>
    </message>
    <message>
        <source>--variant takes a letter from A to H</source>
        <translation>--variant takes a letter from A to H</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>expected at least %1 argument(s)</source>
        <translation>expected at least %1 argument(s)</translation>
    </message>
    <message>
        <source>usage: zentro-tool COMMAND [OPTIONS] ...

Updates a GPS speed-camera warning device and prepares its download images.

Commands:
</source>
        <translation>usage: zentro-tool COMMAND [OPTIONS] ...

Updates a GPS speed-camera warning device and prepares its download images.

Commands:
</translation>
    </message>
    <message>
        <source>
Options of every command:
  --keys FILE     variant keys (default: variants.ini beside the program)
  --variant A..H  device variant (default: D)
  --help          help for the command

Exit status: 0 on success, non-zero otherwise.
</source>
        <translation>
Options of every command:
  --keys FILE     variant keys (default: variants.ini beside the program)
  --variant A..H  device variant (default: D)
  --help          help for the command

Exit status: 0 on success, non-zero otherwise.
</translation>
    </message>
    <message>
        <source>no command given (see &apos;zentro-tool --help&apos;)</source>
        <translation>no command given (see &apos;zentro-tool --help&apos;)</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (see &apos;zentro-tool --help&apos;)</source>
        <translation>unknown command &apos;%1&apos; (see &apos;zentro-tool --help&apos;)</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>cannot read %1</translation>
    </message>
</context>
<context>
    <name>zentro-tool hdrgen</name>
    <message>
        <source>give one of -C, -I, -N, -S and -M</source>
        <translation>give one of -C, -I, -N, -S and -M</translation>
    </message>
    <message>
        <source>%1 always downloads to %2; it takes no --offset</source>
        <translation>%1 always downloads to %2; it takes no --offset</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port takes usb or uart</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash takes serial or nand</translation>
    </message>
    <message>
        <source>make a download image from device code (Intel HEX or binary)</source>
        <translation>make a download image from device code (Intel HEX or binary)</translation>
    </message>
    <message>
        <source>usage: zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]
                          [--flash serial|nand] INPUT

Makes the download image INPUT-less-its-last-3-characters + &quot;hdr&quot; beside
INPUT (app.hex -&gt; app.hdr), as the Header Generation window does. Intel HEX
input is first converted into a flat binary, app.bin, which stays beside it.
</source>
        <translation>usage: zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]
                          [--flash serial|nand] INPUT

Makes the download image INPUT-less-its-last-3-characters + &quot;hdr&quot; beside
INPUT (app.hex -&gt; app.hdr), as the Header Generation window does. Intel HEX
input is first converted into a flat binary, app.bin, which stays beside it.
</translation>
    </message>
    <message>
        <source>Intel HEX; payload from offset V to the end;
start address V (default)</source>
        <translation>Intel HEX; payload from offset V to the end;
start address V (default)</translation>
    </message>
    <message>
        <source>Intel HEX; the whole binary; start address 0x0</source>
        <translation>Intel HEX; the whole binary; start address 0x0</translation>
    </message>
    <message>
        <source>binary; the whole file; start address V</source>
        <translation>binary; the whole file; start address V</translation>
    </message>
    <message>
        <source>binary; the whole file; start address V in external
(Serial/NAND) flash</source>
        <translation>binary; the whole file; start address V in external
(Serial/NAND) flash</translation>
    </message>
    <message>
        <source>binary; payload from offset V to the end; start address V</source>
        <translation>binary; payload from offset V to the end; start address V</translation>
    </message>
    <message>
        <source>hexadecimal with a lower-case 0x prefix; default 0x1000
for -C and -M, 0x0 for -N and -S; -I takes none</source>
        <translation>hexadecimal with a lower-case 0x prefix; default 0x1000
for -C and -M, 0x0 for -N and -S; -I takes none</translation>
    </message>
    <message>
        <source>port of the image (default usb)</source>
        <translation>port of the image (default usb)</translation>
    </message>
    <message>
        <source>flash memory of -S (default serial)</source>
        <translation>flash memory of -S (default serial)</translation>
    </message>
    <message>
        <source>expected one input file INPUT</source>
        <translation>expected one input file INPUT</translation>
    </message>
    <message>
        <source>With -C, -I and -M, V must be a multiple of 512 and V plus the payload
length at most 0x10000. Prints the report; exit status 0 only when it ends
with &quot;All Process is Done&quot;. The binary and the image replace only regular
files (a symbolic link is written through to its file) and appear only
complete; a stopped conversion leaves an earlier image as it was.
</source>
        <translation>With -C, -I and -M, V must be a multiple of 512 and V plus the payload
length at most 0x10000. Prints the report; exit status 0 only when it ends
with &quot;All Process is Done&quot;. The binary and the image replace only regular
files (a symbolic link is written through to its file) and appear only
complete; a stopped conversion leaves an earlier image as it was.
</translation>
    </message>
</context>
<context>
    <name>zentro-tool history</name>
    <message>
        <source>--json and --csv exclude each other</source>
        <translation>--json and --csv exclude each other</translation>
    </message>
    <message>
        <source>--since takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</source>
        <translation>--since takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</translation>
    </message>
    <message>
        <source>--until takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</source>
        <translation>--until takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</translation>
    </message>
    <message>
        <source>--limit takes a number of runs from 1</source>
        <translation>--limit takes a number of runs from 1</translation>
    </message>
    <message>
        <source>no update runs recorded</source>
        <translation>no update runs recorded</translation>
    </message>
    <message>
        <source>list the update runs recorded in the update history</source>
        <translation>list the update runs recorded in the update history</translation>
    </message>
    <message>
        <source>runs that began at or after DATE</source>
        <translation>runs that began at or after DATE</translation>
    </message>
    <message>
        <source>runs that began at or before DATE</source>
        <translation>runs that began at or before DATE</translation>
    </message>
    <message>
        <source>only runs that did not pass (failed and interrupted)</source>
        <translation>only runs that did not pass (failed and interrupted)</translation>
    </message>
    <message>
        <source>at most N runs (the newest)</source>
        <translation>at most N runs (the newest)</translation>
    </message>
    <message>
        <source>one JSON object a line per run (fields: docs/history.md)</source>
        <translation>one JSON object a line per run (fields: docs/history.md)</translation>
    </message>
    <message>
        <source>CSV: a heading line, then a line per run</source>
        <translation>CSV: a heading line, then a line per run</translation>
    </message>
    <message>
        <source>no history server is set (history_server in the [history] section of zentro.conf, or the environment variable %1)</source>
        <translation>no history server is set (history_server in the [history] section of zentro.conf, or the environment variable %1)</translation>
    </message>
    <message>
        <source>--sync takes no option but --wait</source>
        <translation>--sync takes no option but --wait</translation>
    </message>
    <message>
        <source>--wait takes a number of seconds from 1 to 86400</source>
        <translation>--wait takes a number of seconds from 1 to 86400</translation>
    </message>
    <message>
        <source>no answer from the history server within %1 s</source>
        <translation>no answer from the history server within %1 s</translation>
    </message>
    <message>
        <source>copied %1 runs to the history server; %2 still wait</source>
        <translation>copied %1 runs to the history server; %2 still wait</translation>
    </message>
    <message>
        <source>some runs still wait</source>
        <translation>some runs still wait</translation>
    </message>
    <message>
        <source>--wait goes with --sync</source>
        <translation>--wait goes with --sync</translation>
    </message>
    <message>
        <source>--station takes a station&apos;s id or host name</source>
        <translation>--station takes a station&apos;s id or host name</translation>
    </message>
    <message>
        <source>usage: zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]
                           [--station ID|HOST] [--server] [--json|--csv]
       zentro-tool history --sync [--wait SECONDS]

Lists the update runs that the window, zentro-tool update and the station
recorded in the update history ($XDG_STATE_HOME/zentro/history.db, by
default ~/.local/state/zentro/history.db), newest first: when each began
(UTC), its result (passed, failed, or interrupted: it never ended, as when
the program was killed or the power went), how it ended, where it ran, the
variant, the package and each image&apos;s result and why it failed. DATE is a
date, 2026-03-01 (the whole day, UTC), or a time, 2026-03-01T14:30:00Z (UTC
unless it names its zone, as in 2026-03-01T15:30:00+01:00).

With a history server set (a PostgreSQL connection string: history_server in
the [history] section of /etc/zentro/zentro.conf or ~/.config/zentro/zentro.conf,
or the environment variable ZENTRO_HISTORY_SERVER), every run is copied there
as well; --server lists the runs of every station from it, and --sync copies
the runs that still wait.
</source>
        <translation>usage: zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]
                           [--station ID|HOST] [--server] [--json|--csv]
       zentro-tool history --sync [--wait SECONDS]

Lists the update runs that the window, zentro-tool update and the station
recorded in the update history ($XDG_STATE_HOME/zentro/history.db, by
default ~/.local/state/zentro/history.db), newest first: when each began
(UTC), its result (passed, failed, or interrupted: it never ended, as when
the program was killed or the power went), how it ended, where it ran, the
variant, the package and each image&apos;s result and why it failed. DATE is a
date, 2026-03-01 (the whole day, UTC), or a time, 2026-03-01T14:30:00Z (UTC
unless it names its zone, as in 2026-03-01T15:30:00+01:00).

With a history server set (a PostgreSQL connection string: history_server in
the [history] section of /etc/zentro/zentro.conf or ~/.config/zentro/zentro.conf,
or the environment variable ZENTRO_HISTORY_SERVER), every run is copied there
as well; --server lists the runs of every station from it, and --sync copies
the runs that still wait.
</translation>
    </message>
    <message>
        <source>only the runs of the station with this id or host name</source>
        <translation>only the runs of the station with this id or host name</translation>
    </message>
    <message>
        <source>the runs of every station, from the history server</source>
        <translation>the runs of every station, from the history server</translation>
    </message>
    <message>
        <source>copy the runs that wait to the history server, and say how many
were copied and how many still wait</source>
        <translation>copy the runs that wait to the history server, and say how many
were copied and how many still wait</translation>
    </message>
    <message>
        <source>how long --sync waits for the server (default 30)</source>
        <translation>how long --sync waits for the server (default 30)</translation>
    </message>
    <message>
        <source>Exit status: 0 when the history was read (also when it holds no run), 1 when
it could not be read (or the history server could not be reached), 2 for a
usage error; with --sync, 0 when no run waits any more.
</source>
        <translation>Exit status: 0 when the history was read (also when it holds no run), 1 when
it could not be read (or the history server could not be reached), 2 for a
usage error; with --sync, 0 when no run waits any more.
</translation>
    </message>
</context>
<context>
    <name>zentro-tool imgdump</name>
    <message>
        <source>%1 is not a picture image: %2</source>
        <translation>%1 is not a picture image: %2</translation>
    </message>
    <message>
        <source>%1: picture %2: %3</source>
        <translation>%1: picture %2: %3</translation>
    </message>
    <message>
        <source>%1: %2 x %3 at %4</source>
        <translation>%1: %2 x %3 at %4</translation>
    </message>
    <message>
        <source>write the pictures of a picture download image as PNG files</source>
        <translation>write the pictures of a picture download image as PNG files</translation>
    </message>
    <message>
        <source>usage: zentro-tool imgdump IMAGE DIR

Reads a picture download image (made by the picture tool or zentro-tool
imggen) as the device does: the position table, then the run file at each
address. Every picture is written to DIR (made when missing) as a PNG file
numbered in table order, 000.png, 001.png, ...; when the C header of the
image lies beside it (Image.hdr: Image.h), the names carry the picture&apos;s
enum name as well, 000_LOGO.png. Colours are the RGB565 ones the device
shows, widened to 8 bits per component. A file of DIR is replaced only when
it is a regular file (a symbolic link is written through to its file); each
appears only whole.
</source>
        <translation>usage: zentro-tool imgdump IMAGE DIR

Reads a picture download image (made by the picture tool or zentro-tool
imggen) as the device does: the position table, then the run file at each
address. Every picture is written to DIR (made when missing) as a PNG file
numbered in table order, 000.png, 001.png, ...; when the C header of the
image lies beside it (Image.hdr: Image.h), the names carry the picture&apos;s
enum name as well, 000_LOGO.png. Colours are the RGB565 ones the device
shows, widened to 8 bits per component. A file of DIR is replaced only when
it is a regular file (a symbolic link is written through to its file); each
appears only whole.
</translation>
    </message>
    <message>
        <source>expected IMAGE and DIR</source>
        <translation>expected IMAGE and DIR</translation>
    </message>
</context>
<context>
    <name>zentro-tool imggen</name>
    <message>
        <source>  converting %1%</source>
        <translation>  converting %1%</translation>
    </message>
    <message>
        <source>--address takes a hexadecimal number</source>
        <translation>--address takes a hexadecimal number</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash takes serial or nand</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port takes usb or uart</translation>
    </message>
    <message>
        <source>-o needs a file name</source>
        <translation>-o needs a file name</translation>
    </message>
    <message>
        <source>C header: %1</source>
        <translation>C header: %1</translation>
    </message>
    <message>
        <source>turn pictures into a picture download image and C header</source>
        <translation>turn pictures into a picture download image and C header</translation>
    </message>
    <message>
        <source>usage: zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--keep-runs] [-o Image.hdr] PICTURE...

Turns the pictures, in the order given, into run-length coded RGB565 run
files next to them (logo.bmp gives logo.bin), then writes the download image
(default Image.hdr) with a position table and the run files, and the C header
beside it (Image.h) with the picture names, paths and device addresses.
A relative -o name is taken in the folder of the first picture, as the
picture tool does. Pictures may be at most 255 x 255 pixels: bitmaps (BMP)
of every kind, PNG and PBM/PGM/PPM pictures. A file cut short or
inconsistent is refused. Every picture is checked before anything is
written.
</source>
        <translation>usage: zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--keep-runs] [-o Image.hdr] PICTURE...

Turns the pictures, in the order given, into run-length coded RGB565 run
files next to them (logo.bmp gives logo.bin), then writes the download image
(default Image.hdr) with a position table and the run files, and the C header
beside it (Image.h) with the picture names, paths and device addresses.
A relative -o name is taken in the folder of the first picture, as the
picture tool does. Pictures may be at most 255 x 255 pixels: bitmaps (BMP)
of every kind, PNG and PBM/PGM/PPM pictures. A file cut short or
inconsistent is refused. Every picture is checked before anything is
written.
</translation>
    </message>
    <message>
        <source>start address in hexadecimal (default 0)</source>
        <translation>start address in hexadecimal (default 0)</translation>
    </message>
    <message>
        <source>serial (byte addresses, default) or nand (512-byte pages)</source>
        <translation>serial (byte addresses, default) or nand (512-byte pages)</translation>
    </message>
    <message>
        <source>usb (default) or uart</source>
        <translation>usb (default) or uart</translation>
    </message>
    <message>
        <source>keep the run files (they are deleted by default)</source>
        <translation>keep the run files (they are deleted by default)</translation>
    </message>
    <message>
        <source>the download image (default Image.hdr, beside the
first picture)</source>
        <translation>the download image (default Image.hdr, beside the
first picture)</translation>
    </message>
    <message>
        <source>expected at least one PICTURE</source>
        <translation>expected at least one PICTURE</translation>
    </message>
    <message>
        <source>The image, the header and kept run files appear only when the run succeeds
(replacing only regular files; a symbolic link is written through to its
file); a failure or Ctrl-C leaves nothing new. Prints the full path of the
image and of the header. Exit status 0 only on success.
</source>
        <translation>The image, the header and kept run files appear only when the run succeeds
(replacing only regular files; a symbolic link is written through to its
file); a failure or Ctrl-C leaves nothing new. Prints the full path of the
image and of the header. Exit status 0 only on success.
</translation>
    </message>
</context>
<context>
    <name>zentro-tool info</name>
    <message>
        <source>%1: rejected: %2</source>
        <translation>%1: rejected: %2</translation>
    </message>
    <message>
        <source>list the download header of images</source>
        <translation>list the download header of images</translation>
    </message>
    <message>
        <source>usage: zentro-tool info [--json] IMAGE...

Decodes the download header of each image and prints the lines the update
run lists (port, flash memory, start address, file size, packet count), or
the reason the run would not send it: short (fewer than 15 bytes), no &apos;$&apos;
marker, or cut short (the file ends before the payload its header declares).
For a picture image it also names the number of pictures and the
size and address of each; for a voice image the number of files and, when
its file table carries them, each file&apos;s rate and bits. Exit status 0 only
when every image was listed.
</source>
        <translation>usage: zentro-tool info [--json] IMAGE...

Decodes the download header of each image and prints the lines the update
run lists (port, flash memory, start address, file size, packet count), or
the reason the run would not send it: short (fewer than 15 bytes), no &apos;$&apos;
marker, or cut short (the file ends before the payload its header declares).
For a picture image it also names the number of pictures and the
size and address of each; for a voice image the number of files and, when
its file table carries them, each file&apos;s rate and bits. Exit status 0 only
when every image was listed.
</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (docs/json-events.md)</source>
        <translation>one JSON object a line on standard output (docs/json-events.md)</translation>
    </message>
    <message>
        <source>expected at least one IMAGE</source>
        <translation>expected at least one IMAGE</translation>
    </message>
</context>
<context>
    <name>zentro-tool pack</name>
    <message>
        <source>-o PACKAGE is required</source>
        <translation>-o PACKAGE is required</translation>
    </message>
    <message>
        <source>a package holds exactly 3 members, %1 given</source>
        <translation>a package holds exactly 3 members, %1 given</translation>
    </message>
    <message>
        <source>%1: 3 members, variant %2</source>
        <translation>%1: 3 members, variant %2</translation>
    </message>
    <message>
        <source>  slot %1: %2 (%3 bytes)</source>
        <translation>  slot %1: %2 (%3 bytes)</translation>
    </message>
    <message>
        <source>build an update package from three download images</source>
        <translation>build an update package from three download images</translation>
    </message>
    <message>
        <source>the package to write</source>
        <translation>the package to write</translation>
    </message>
    <message>
        <source>usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER
       zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE --voice FILE --map FILE
                        --software FILE

Builds an update package (qdpk.dll) of exactly three members, in the slot
order given. Each member is stored under its own file name (at most 28
bytes), scrambled with the reference identity of the device variant
(default D). The package appears only when it is complete.
The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr:
--voice, --map and --software put a file into that slot under that name,
whatever the file is called; MEMBERs given beside them fill the other
slots in order.
</source>
        <translation>usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER
       zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE --voice FILE --map FILE
                        --software FILE

Builds an update package (qdpk.dll) of exactly three members, in the slot
order given. Each member is stored under its own file name (at most 28
bytes), scrambled with the reference identity of the device variant
(default D). The package appears only when it is complete.
The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr:
--voice, --map and --software put a file into that slot under that name,
whatever the file is called; MEMBERs given beside them fill the other
slots in order.
</translation>
    </message>
    <message>
        <source>the voice image (slot 0, stored as edogvoice.hdr)</source>
        <translation>the voice image (slot 0, stored as edogvoice.hdr)</translation>
    </message>
    <message>
        <source>the map image (slot 1, stored as edogmap.hdr)</source>
        <translation>the map image (slot 1, stored as edogmap.hdr)</translation>
    </message>
    <message>
        <source>the software image (slot 2, stored as edogsoftware.hdr)</source>
        <translation>the software image (slot 2, stored as edogsoftware.hdr)</translation>
    </message>
</context>
<context>
    <name>zentro-tool release</name>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1: cannot be read: %2</translation>
    </message>
    <message>
        <source>cannot read the password file %1: %2</source>
        <translation>cannot read the password file %1: %2</translation>
    </message>
    <message>
        <source>the secret key %1 has a password: give it with --password-file, or run on a terminal</source>
        <translation>the secret key %1 has a password: give it with --password-file, or run on a terminal</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>Password for %1: </translation>
    </message>
    <message>
        <source>cannot read the secret key %1: %2</source>
        <translation>cannot read the secret key %1: %2</translation>
    </message>
    <message>
        <source>%1 is no minisign secret key: %2</source>
        <translation>%1 is no minisign secret key: %2</translation>
    </message>
    <message>
        <source>cannot open the secret key %1: %2</source>
        <translation>cannot open the secret key %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>the variant and the variants file come from the manifest (variant, keys)</source>
        <translation>the variant and the variants file come from the manifest (variant, keys)</translation>
    </message>
    <message>
        <source>--password-file goes with --sign</source>
        <translation>--password-file goes with --sign</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>warning: %1</translation>
    </message>
    <message>
        <source>release %1, variant %2: %3</source>
        <translation>release %1, variant %2: %3</translation>
    </message>
    <message>
        <source>C headers: %1, %2</source>
        <translation>C headers: %1, %2</translation>
    </message>
    <message>
        <source>signature: %1 (key %2), trusted comment: %3</source>
        <translation>signature: %1 (key %2), trusted comment: %3</translation>
    </message>
    <message>
        <source>removed %1: it signed another package</source>
        <translation>removed %1: it signed another package</translation>
    </message>
    <message>
        <source>make a release&apos;s update package from its sources (a TOML manifest)</source>
        <translation>make a release&apos;s update package from its sources (a TOML manifest)</translation>
    </message>
    <message>
        <source>usage: zentro-tool release [--sign SECRETKEY [--password-file FILE]] MANIFEST

Makes the update package that the manifest describes (docs/release.md): the
software image as hdrgen makes it, the map image as imggen, the voice image
as voxgen, packed into their slots with the key of the manifest&apos;s variant.
The package, the tools&apos; C headers beside it (Image.h, VOXA_DATA.h) and, with
--sign, its signature PACKAGE.minisig appear only when everything succeeded;
nothing is written beside the sources. The same manifest and sources give
the same bytes on any machine, in any folder and locale. Prints each image&apos;s
size, start address, flash memory and SHA-256, and the package&apos;s SHA-256.
</source>
        <translation>usage: zentro-tool release [--sign SECRETKEY [--password-file FILE]] MANIFEST

Makes the update package that the manifest describes (docs/release.md): the
software image as hdrgen makes it, the map image as imggen, the voice image
as voxgen, packed into their slots with the key of the manifest&apos;s variant.
The package, the tools&apos; C headers beside it (Image.h, VOXA_DATA.h) and, with
--sign, its signature PACKAGE.minisig appear only when everything succeeded;
nothing is written beside the sources. The same manifest and sources give
the same bytes on any machine, in any folder and locale. Prints each image&apos;s
size, start address, flash memory and SHA-256, and the package&apos;s SHA-256.
</translation>
    </message>
    <message>
        <source>sign the package with this minisign secret key; the
trusted comment carries release:N</source>
        <translation>sign the package with this minisign secret key; the
trusted comment carries release:N</translation>
    </message>
    <message>
        <source>the key&apos;s password: the first line of FILE (default:
asked on the terminal)</source>
        <translation>the key&apos;s password: the first line of FILE (default:
asked on the terminal)</translation>
    </message>
    <message>
        <source>expected one MANIFEST</source>
        <translation>expected one MANIFEST</translation>
    </message>
    <message>
        <source>A fault in the manifest or in a source names the manifest&apos;s line and the
file, and leaves nothing new behind. Exit status 0 when the package was made,
1 when it was not, 2 for a usage error.
</source>
        <translation>A fault in the manifest or in a source names the manifest&apos;s line and the
file, and leaves nothing new behind. Exit status 0 when the package was made,
1 when it was not, 2 for a usage error.
</translation>
    </message>
    <message>
        <source>cannot read the manifest %1: %2</source>
        <translation>cannot read the manifest %1: %2</translation>
    </message>
    <message>
        <source>larger than %1 bytes</source>
        <translation>larger than %1 bytes</translation>
    </message>
    <message>
        <source>%1 is no key of the manifest</source>
        <translation>%1 is no key of the manifest</translation>
    </message>
    <message>
        <source>must be a text that is not empty</source>
        <translation>must be a text that is not empty</translation>
    </message>
    <message>
        <source>must be true or false</source>
        <translation>must be true or false</translation>
    </message>
    <message>
        <source>must be a whole number from 0 to 0xFFFFFFFF (0x10000 or 65536)</source>
        <translation>must be a whole number from 0 to 0xFFFFFFFF (0x10000 or 65536)</translation>
    </message>
    <message>
        <source>must be &quot;usb&quot; or &quot;uart&quot;</source>
        <translation>must be &quot;usb&quot; or &quot;uart&quot;</translation>
    </message>
    <message>
        <source>must be &quot;serial&quot; or &quot;nand&quot;</source>
        <translation>must be &quot;serial&quot; or &quot;nand&quot;</translation>
    </message>
    <message>
        <source>must be 3 or 4</source>
        <translation>must be 3 or 4</translation>
    </message>
    <message>
        <source>must be one of &quot;C&quot;, &quot;I&quot;, &quot;N&quot;, &quot;S&quot; and &quot;M&quot;</source>
        <translation>must be one of &quot;C&quot;, &quot;I&quot;, &quot;N&quot;, &quot;S&quot; and &quot;M&quot;</translation>
    </message>
    <message>
        <source>[software] needs source, the device code</source>
        <translation>[software] needs source, the device code</translation>
    </message>
    <message>
        <source>[software] option %1 always downloads to %2; it takes no offset</source>
        <translation>[software] option %1 always downloads to %2; it takes no offset</translation>
    </message>
    <message>
        <source>must be a list of picture files, [&quot;logo.bmp&quot;, ...]</source>
        <translation>must be a list of picture files, [&quot;logo.bmp&quot;, ...]</translation>
    </message>
    <message>
        <source>[map] needs pictures, the list of picture files</source>
        <translation>[map] needs pictures, the list of picture files</translation>
    </message>
    <message>
        <source>must be a list of wave files, each &quot;hello.wav&quot; or {file = &quot;hello.wav&quot;, bits = 3}</source>
        <translation>must be a list of wave files, each &quot;hello.wav&quot; or {file = &quot;hello.wav&quot;, bits = 3}</translation>
    </message>
    <message>
        <source>[voice] needs waves, the list of wave files</source>
        <translation>[voice] needs waves, the list of wave files</translation>
    </message>
    <message>
        <source>must be one letter from &quot;A&quot; to &quot;H&quot;</source>
        <translation>must be one letter from &quot;A&quot; to &quot;H&quot;</translation>
    </message>
    <message>
        <source>must be a whole number from 1 to %1, raised with every release</source>
        <translation>must be a whole number from 1 to %1, raised with every release</translation>
    </message>
    <message>
        <source>must be a section, [%1]</source>
        <translation>must be a section, [%1]</translation>
    </message>
    <message>
        <source>release is missing: the release number, raised with every release</source>
        <translation>release is missing: the release number, raised with every release</translation>
    </message>
    <message>
        <source>output is missing: the path of the package to write</source>
        <translation>output is missing: the path of the package to write</translation>
    </message>
    <message>
        <source>the package needs voice, map and software (%1 missing)</source>
        <translation>the package needs voice, map and software (%1 missing)</translation>
    </message>
</context>
<context>
    <name>zentro-tool send</name>
    <message>
        <source>send download images to the device (USB or serial line)</source>
        <translation>send download images to the device (USB or serial line)</translation>
    </message>
    <message>
        <source>usage: zentro-tool send [--variant X] [--port COMn] [--baud N] [--keys FILE] [--json]
                        IMAGE...

Sends each download image to the device over the link its download header
names: USB through libZorvexUSB.so, after the device handshake of the
variant; or the serial line COMn at 115200 bit/s (default: the first serial
port found). A live progress line shows bytes, percent, speed and time left.
An image whose file ends before the payload its header declares is refused
before anything goes to the device, with both sizes.
</source>
        <translation>usage: zentro-tool send [--variant X] [--port COMn] [--baud N] [--keys FILE] [--json]
                        IMAGE...

Sends each download image to the device over the link its download header
names: USB through libZorvexUSB.so, after the device handshake of the
variant; or the serial line COMn at 115200 bit/s (default: the first serial
port found). A live progress line shows bytes, percent, speed and time left.
An image whose file ends before the payload its header declares is refused
before anything goes to the device, with both sizes.
</translation>
    </message>
    <message>
        <source>serial port for images that go over the serial line</source>
        <translation>serial port for images that go over the serial line</translation>
    </message>
    <message>
        <source>its speed in bit/s (default 115200)</source>
        <translation>its speed in bit/s (default 115200)</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (progress, boxes,
each image&apos;s result; see docs/json-events.md)</source>
        <translation>one JSON object a line on standard output (progress, boxes,
each image&apos;s result; see docs/json-events.md)</translation>
    </message>
    <message>
        <source>no image given</source>
        <translation>no image given</translation>
    </message>
    <message>
        <source>Exit status: 0 when every image reached the device, 1 when any did not,
2 for a usage error.
</source>
        <translation>Exit status: 0 when every image reached the device, 1 when any did not,
2 for a usage error.
</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>%1/%2 bytes</source>
        <translation>%1/%2 bytes</translation>
    </message>
    <message>
        <source>cannot open the image</source>
        <translation>cannot open the image</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>not a download image: %1</source>
        <translation>not a download image: %1</translation>
    </message>
    <message>
        <source>e-flash</source>
        <translation>e-flash</translation>
    </message>
    <message>
        <source>Serial flash</source>
        <translation>Serial flash</translation>
    </message>
    <message>
        <source>NAND flash</source>
        <translation>NAND flash</translation>
    </message>
    <message>
        <source>unknown flash</source>
        <translation>unknown flash</translation>
    </message>
    <message>
        <source>--port takes a name COM1 to COM255</source>
        <translation>--port takes a name COM1 to COM255</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud takes a line speed such as 115200, 57600 or 9600</translation>
    </message>
    <message>
        <source>%1: USB, %2, variant %3</source>
        <translation>%1: USB, %2, variant %3</translation>
    </message>
    <message>
        <source>%1: sent %2 payload bytes (%3)</source>
        <translation>%1: sent %2 payload bytes (%3)</translation>
    </message>
    <message>
        <source>no serial port found (give --port COMn)</source>
        <translation>no serial port found (give --port COMn)</translation>
    </message>
    <message>
        <source>no serial port found</source>
        <translation>no serial port found</translation>
    </message>
    <message>
        <source>%1: serial line COM%2 at %3 bit/s, %4</source>
        <translation>%1: serial line COM%2 at %3 bit/s, %4</translation>
    </message>
    <message>
        <source>%1: sent</source>
        <translation>%1: sent</translation>
    </message>
    <message>
        <source>send: %1 of %2 image(s) did not reach the device</source>
        <translation>send: %1 of %2 image(s) did not reach the device</translation>
    </message>
</context>
<context>
    <name>zentro-tool unpack</name>
    <message>
        <source>%1 is not an existing folder</source>
        <translation>%1 is not an existing folder</translation>
    </message>
    <message>
        <source>cannot unpack %1: %2</source>
        <translation>cannot unpack %1: %2</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>refused %1: %2</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>unpack an update package into a folder</source>
        <translation>unpack an update package into a folder</translation>
    </message>
    <message>
        <source>usage: zentro-tool unpack [--variant X] [--keys FILE] [--force] PACKAGE DIR

Unpacks the three members of an update package into the existing folder
DIR, decoded with the reference identity of the device variant (default D),
exactly as the update run does, and lists the files written. Member files
hold their size rounded up to 16 bytes, as the device tools expect.
Each member appears only whole: a name that already exists in DIR is
refused, or with --force replaced (never written through).

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig),
checked before anything is written; the first line says what was verified
(or that nothing was checked, with no key installed).
</source>
        <translation>usage: zentro-tool unpack [--variant X] [--keys FILE] [--force] PACKAGE DIR

Unpacks the three members of an update package into the existing folder
DIR, decoded with the reference identity of the device variant (default D),
exactly as the update run does, and lists the files written. Member files
hold their size rounded up to 16 bytes, as the device tools expect.
Each member appears only whole: a name that already exists in DIR is
refused, or with --force replaced (never written through).

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig),
checked before anything is written; the first line says what was verified
(or that nothing was checked, with no key installed).
</translation>
    </message>
    <message>
        <source>remove a file of a member&apos;s name in DIR first</source>
        <translation>remove a file of a member&apos;s name in DIR first</translation>
    </message>
    <message>
        <source>expected PACKAGE DIR</source>
        <translation>expected PACKAGE DIR</translation>
    </message>
    <message>
        <source>%1: its members carry no download image (decoded with variant %2&apos;s key: a package of another variant?); they were removed again</source>
        <translation>%1: its members carry no download image (decoded with variant %2&apos;s key: a package of another variant?); they were removed again</translation>
    </message>
    <message>
        <source>Exit status 0 when all three members were written, 1 when the package was
refused or did not unpack, 2 for a usage error. Members of which none begins
as a download image (a package of another variant) are removed again, with
exit status 1.
</source>
        <translation>Exit status 0 when all three members were written, 1 when the package was
refused or did not unpack, 2 for a usage error. Members of which none begins
as a download image (a package of another variant) are removed again, with
exit status 1.
</translation>
    </message>
</context>
<context>
    <name>zentro-tool update</name>
    <message>
        <source>update the device: unpack the update package and send voice, map, software</source>
        <translation>update the device: unpack the update package and send voice, map, software</translation>
    </message>
    <message>
        <source>update the voice data (edogvoice.hdr)</source>
        <translation>update the voice data (edogvoice.hdr)</translation>
    </message>
    <message>
        <source>update the map database (edogmap.hdr)</source>
        <translation>update the map database (edogmap.hdr)</translation>
    </message>
    <message>
        <source>update the device software (edogsoftware.hdr)</source>
        <translation>update the device software (edogsoftware.hdr)</translation>
    </message>
    <message>
        <source>serial port for images that go over the serial line</source>
        <translation>serial port for images that go over the serial line</translation>
    </message>
    <message>
        <source>its speed in bit/s (default 115200)</source>
        <translation>its speed in bit/s (default 115200)</translation>
    </message>
    <message>
        <source>the update package (default: program folder + qdpk.dll)</source>
        <translation>the update package (default: program folder + qdpk.dll)</translation>
    </message>
    <message>
        <source>station mode: unpack once, then update device after device:
wait until one is plugged in, update it, print its result
line, wait until it is unplugged, take the next. Ctrl-C,
SIGTERM or SIGHUP end the station once the image being
sent has finished or failed (a second one ends it at
once); then it prints the tally of devices passed and
failed</source>
        <translation>station mode: unpack once, then update device after device:
wait until one is plugged in, update it, print its result
line, wait until it is unplugged, take the next. Ctrl-C,
SIGTERM or SIGHUP end the station once the image being
sent has finished or failed (a second one ends it at
once); then it prints the tally of devices passed and
failed</translation>
    </message>
    <message>
        <source>with --watch: end after N devices</source>
        <translation>with --watch: end after N devices</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (notes, status
lines, progress, boxes, results; see docs/json-events.md)</source>
        <translation>one JSON object a line on standard output (notes, status
lines, progress, boxes, results; see docs/json-events.md)</translation>
    </message>
    <message>
        <source>Exit status: 0 when every selected image reached the device (with --watch:
when every device passed, and there was at least one), 1 otherwise, 2 for a
usage error.
</source>
        <translation>Exit status: 0 when every selected image reached the device (with --watch:
when every device passed, and there was at least one), 1 otherwise, 2 for a
usage error.
</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>voice</source>
        <translation>voice</translation>
    </message>
    <message>
        <source>map</source>
        <translation>map</translation>
    </message>
    <message>
        <source>software</source>
        <translation>software</translation>
    </message>
    <message>
        <source>failed (%1)</source>
        <translation>failed (%1)</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>link lost</source>
        <translation>link lost</translation>
    </message>
    <message>
        <source>stopping once the image being sent has finished (again to end at once)</source>
        <translation>stopping once the image being sent has finished (again to end at once)</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>refused %1: %2</translation>
    </message>
    <message>
        <source>station: waiting for device %1 (plug it in; Ctrl-C ends the station)</source>
        <translation>station: waiting for device %1 (plug it in; Ctrl-C ends the station)</translation>
    </message>
    <message>
        <source>station: device %1 plugged in</source>
        <translation>station: device %1 plugged in</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 passed</source>
        <translation>%1 passed</translation>
    </message>
    <message>
        <source>%1 failed (%2)</source>
        <translation>%1 failed (%2)</translation>
    </message>
    <message>
        <source>device %1: passed (%2, %3 s): %4</source>
        <translation>device %1: passed (%2, %3 s): %4</translation>
    </message>
    <message>
        <source>device %1: failed (%2, %3 s): %4</source>
        <translation>device %1: failed (%2, %3 s): %4</translation>
    </message>
    <message>
        <source>station: unplug device %1</source>
        <translation>station: unplug device %1</translation>
    </message>
    <message>
        <source>station: device %1 unplugged</source>
        <translation>station: device %1 unplugged</translation>
    </message>
    <message>
        <source>--port takes a name like COM3</source>
        <translation>--port takes a name like COM3</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud takes a line speed such as 115200, 57600 or 9600</translation>
    </message>
    <message>
        <source>--count goes with --watch</source>
        <translation>--count goes with --watch</translation>
    </message>
    <message>
        <source>--count takes a number of devices from 1 to 1000000</source>
        <translation>--count takes a number of devices from 1 to 1000000</translation>
    </message>
    <message>
        <source>cannot load the USB library libZorvexUSB.so: the station would never find a device</source>
        <translation>cannot load the USB library libZorvexUSB.so: the station would never find a device</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed (stopped)</source>
        <translation>station: %1 device, %2 passed, %3 failed (stopped)</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed (stopped)</source>
        <translation>station: %1 devices, %2 passed, %3 failed (stopped)</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed</source>
        <translation>station: %1 device, %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed</source>
        <translation>station: %1 devices, %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>update passed</source>
        <translation>update passed</translation>
    </message>
    <message>
        <source>update failed</source>
        <translation>update failed</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: sent anyway (--allow-older)
</source>
        <translation>%1: sent anyway (--allow-older)
</translation>
    </message>
    <message>
        <source>usage: zentro-tool update [--voice] [--map] [--software] [--variant X]
                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]
                          [--watch [--count N]] [--allow-older] [--json]

Runs the update as the window&apos;s Update button does: unpacks the update package
(default: qdpk.dll beside the program) with the key of the device variant,
then sends the selected images in the order voice, map, software, each over
the link its download header names: USB through libZorvexUSB.so (after the
device handshake), or the serial line given with --port (115200 bit/s
unless --baud says otherwise). Without --port an image for the serial line
ends the run. Ctrl-C, SIGTERM or SIGHUP stop the run: at once during a wait,
else once the image being sent has finished or failed (a second one ends the
program at once). The run is recorded as stopped, the temporary folder is
removed, and the program ends by the signal.

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig, made
with minisign), checked before anything is unpacked or sent; the notes name
the key and the trusted comment, a refusal says why. A package whose
signature carries release:N is refused when the update history holds a
higher release sent with the same key (see --allow-older).
</source>
        <translation>usage: zentro-tool update [--voice] [--map] [--software] [--variant X]
                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]
                          [--watch [--count N]] [--allow-older] [--json]

Runs the update as the window&apos;s Update button does: unpacks the update package
(default: qdpk.dll beside the program) with the key of the device variant,
then sends the selected images in the order voice, map, software, each over
the link its download header names: USB through libZorvexUSB.so (after the
device handshake), or the serial line given with --port (115200 bit/s
unless --baud says otherwise). Without --port an image for the serial line
ends the run. Ctrl-C, SIGTERM or SIGHUP stop the run: at once during a wait,
else once the image being sent has finished or failed (a second one ends the
program at once). The run is recorded as stopped, the temporary folder is
removed, and the program ends by the signal.

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig, made
with minisign), checked before anything is unpacked or sent; the notes name
the key and the trusted comment, a refusal says why. A package whose
signature carries release:N is refused when the update history holds a
higher release sent with the same key (see --allow-older).
</translation>
    </message>
    <message>
        <source>send a package whose release is lower than one this
program has already sent with the same key (refused
otherwise)</source>
        <translation>send a package whose release is lower than one this
program has already sent with the same key (refused
otherwise)</translation>
    </message>
</context>
<context>
    <name>zentro-tool verify</name>
    <message>
        <source>no package key installed in %1; %2</source>
        <translation>no package key installed in %1; %2</translation>
    </message>
    <message>
        <source>no package key installed in %1</source>
        <translation>no package key installed in %1</translation>
    </message>
    <message>
        <source>key id: %1</source>
        <translation>key id: %1</translation>
    </message>
    <message>
        <source>trusted comment: %1</source>
        <translation>trusted comment: %1</translation>
    </message>
    <message>
        <source>trusted comment (not verified): %1</source>
        <translation>trusted comment (not verified): %1</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>verified</translation>
    </message>
    <message>
        <source>not verified: %1</source>
        <translation>not verified: %1</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>refused: %1</translation>
    </message>
    <message>
        <source>%1 is not verified: %2</source>
        <translation>%1 is not verified: %2</translation>
    </message>
    <message>
        <source>check the signature of an update package</source>
        <translation>check the signature of an update package</translation>
    </message>
    <message>
        <source>usage: zentro-tool verify [--json] [--keys-dir DIR] PACKAGE

Checks the signature of an update package as the update run does before it
unpacks: PACKAGE.minisig, made by the device maker with minisign, against
the installed package keys (the *.pub files of package-keys/ beside the
program). Prints the key id, the trusted comment and the verdict: verified,
refused and why, or not verified when no key is installed.
</source>
        <translation>usage: zentro-tool verify [--json] [--keys-dir DIR] PACKAGE

Checks the signature of an update package as the update run does before it
unpacks: PACKAGE.minisig, made by the device maker with minisign, against
the installed package keys (the *.pub files of package-keys/ beside the
program). Prints the key id, the trusted comment and the verdict: verified,
refused and why, or not verified when no key is installed.
</translation>
    </message>
    <message>
        <source>check against the *.pub files of DIR instead</source>
        <translation>check against the *.pub files of DIR instead</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output: the signature
event, then the result (see docs/json-events.md)</source>
        <translation>one JSON object a line on standard output: the signature
event, then the result (see docs/json-events.md)</translation>
    </message>
    <message>
        <source>expected PACKAGE</source>
        <translation>expected PACKAGE</translation>
    </message>
    <message>
        <source>Exit status 0 only when the signature is valid by an installed key; 1
otherwise (also when no key is installed); 2 for a usage error.
</source>
        <translation>Exit status 0 only when the signature is valid by an installed key; 1
otherwise (also when no key is installed); 2 for a usage error.
</translation>
    </message>
</context>
<context>
    <name>zentro-tool voxdump</name>
    <message>
        <source>--rate takes a sample rate in Hz</source>
        <translation>--rate takes a sample rate in Hz</translation>
    </message>
    <message>
        <source>--bits takes 3 or 4</source>
        <translation>--bits takes 3 or 4</translation>
    </message>
    <message>
        <source>the voice encoder library libVoxa100.so (with Decoder) is not beside the program</source>
        <translation>the voice encoder library libVoxa100.so (with Decoder) is not beside the program</translation>
    </message>
    <message>
        <source>cannot copy file %1 of %2 to %3</source>
        <translation>cannot copy file %1 of %2 to %3</translation>
    </message>
    <message>
        <source>decoding file %1 to %2 failed (code %3)</source>
        <translation>decoding file %1 to %2 failed (code %3)</translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 bits, %4 samples (%5 s)</source>
        <translation>%1: %2 Hz, %3 bits, %4 samples (%5 s)</translation>
    </message>
    <message>
        <source>decode a voice download image into wave files</source>
        <translation>decode a voice download image into wave files</translation>
    </message>
    <message>
        <source>usage: zentro-tool voxdump IMAGE DIR [--rate HZ] [--bits 3|4]

Reads a voice download image (as voxgen or the voice tool write it) through
its file table and decodes each file with the voice encoder library
(libVoxa100.so beside the program) into a 16-bit mono WAV file in DIR
(made if missing): NNN-NAME.wav, with the names of the C header beside the
image when it is there, else NNN.wav. Rate and bits come from the table
when it carries them; --rate and --bits set them (defaults 8000 and 4).
With NAND flash each file is decoded with its page padding. A file of DIR
is replaced only when it is a regular file (a symbolic link is written
through to its file); each appears only whole.
</source>
        <translation>usage: zentro-tool voxdump IMAGE DIR [--rate HZ] [--bits 3|4]

Reads a voice download image (as voxgen or the voice tool write it) through
its file table and decodes each file with the voice encoder library
(libVoxa100.so beside the program) into a 16-bit mono WAV file in DIR
(made if missing): NNN-NAME.wav, with the names of the C header beside the
image when it is there, else NNN.wav. Rate and bits come from the table
when it carries them; --rate and --bits set them (defaults 8000 and 4).
With NAND flash each file is decoded with its page padding. A file of DIR
is replaced only when it is a regular file (a symbolic link is written
through to its file); each appears only whole.
</translation>
    </message>
    <message>
        <source>the sample rate of every file</source>
        <translation>the sample rate of every file</translation>
    </message>
    <message>
        <source>the bits a sample of every file</source>
        <translation>the bits a sample of every file</translation>
    </message>
    <message>
        <source>expected IMAGE and DIR</source>
        <translation>expected IMAGE and DIR</translation>
    </message>
</context>
<context>
    <name>zentro-tool voxgen</name>
    <message>
        <source>progress: %1%</source>
        <translation>progress: %1%</translation>
    </message>
    <message>
        <source>--address takes a hexadecimal address of at most 8 digits</source>
        <translation>--address takes a hexadecimal address of at most 8 digits</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash takes serial or nand</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port takes usb or uart</translation>
    </message>
    <message>
        <source>-o takes a file name; the image goes to the last wave file&apos;s folder</source>
        <translation>-o takes a file name; the image goes to the last wave file&apos;s folder</translation>
    </message>
    <message>
        <source>data file: %1
C header:  %2</source>
        <translation>data file: %1
C header:  %2</translation>
    </message>
    <message>
        <source>encode wave files into a voice download image and C header</source>
        <translation>encode wave files into a voice download image and C header</translation>
    </message>
    <message>
        <source>usage: zentro-tool voxgen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--save-rate-bits] [--keep-enc] [-o NAME] WAVE[:3|:4]...

Encodes the wave files, in the order given, with the voice encoder library
(libVoxa100.so beside the program) at 4 bits a sample, or 3 bits for a file
written WAVE:3, and writes the voice download image NAME (default
VOXA_DATA.HDR) and its C header (NAME up to its last &apos;.&apos;, then &apos;h&apos;) in the
folder of the last wave file. Each encoded file (the wave file&apos;s name with
the extension .enc) is deleted once copied, unless --keep-enc is given.
</source>
        <translation>usage: zentro-tool voxgen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--save-rate-bits] [--keep-enc] [-o NAME] WAVE[:3|:4]...

Encodes the wave files, in the order given, with the voice encoder library
(libVoxa100.so beside the program) at 4 bits a sample, or 3 bits for a file
written WAVE:3, and writes the voice download image NAME (default
VOXA_DATA.HDR) and its C header (NAME up to its last &apos;.&apos;, then &apos;h&apos;) in the
folder of the last wave file. Each encoded file (the wave file&apos;s name with
the extension .enc) is deleted once copied, unless --keep-enc is given.
</translation>
    </message>
    <message>
        <source>device start address, hexadecimal (default 0)</source>
        <translation>device start address, hexadecimal (default 0)</translation>
    </message>
    <message>
        <source>flash memory of the voice data (default serial)</source>
        <translation>flash memory of the voice data (default serial)</translation>
    </message>
    <message>
        <source>download port recorded in the image (default usb)</source>
        <translation>download port recorded in the image (default usb)</translation>
    </message>
    <message>
        <source>the file table also carries each file&apos;s rate and bits</source>
        <translation>the file table also carries each file&apos;s rate and bits</translation>
    </message>
    <message>
        <source>keep the encoded files</source>
        <translation>keep the encoded files</translation>
    </message>
    <message>
        <source>file name of the image (no folder)</source>
        <translation>file name of the image (no folder)</translation>
    </message>
    <message>
        <source>expected at least one WAVE file</source>
        <translation>expected at least one WAVE file</translation>
    </message>
    <message>
        <source>Files are checked first as the voice tool&apos;s list checks them: stereo
files and files that are not RIFF/WAVE or cannot be read are refused, and
nothing is written. The image, the header and kept encoded files appear
only when the run succeeds (replacing only regular files; a symbolic link
is written through to its file); a failure or Ctrl-C leaves nothing new.
Prints the full path of the image and of the header. Exit status 0 only
when the image and header were written.
</source>
        <translation>Files are checked first as the voice tool&apos;s list checks them: stereo
files and files that are not RIFF/WAVE or cannot be read are refused, and
nothing is written. The image, the header and kept encoded files appear
only when the run succeeds (replacing only regular files; a symbolic link
is written through to its file); a failure or Ctrl-C leaves nothing new.
Prints the full path of the image and of the header. Exit status 0 only
when the image and header were written.
</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>warning: %1</translation>
    </message>
</context>
<context>
    <name>zentro-tool wrap</name>
    <message>
        <source>--port usb|uart is required</source>
        <translation>--port usb|uart is required</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port takes usb or uart</translation>
    </message>
    <message>
        <source>--flash 1|2|3 is required</source>
        <translation>--flash 1|2|3 is required</translation>
    </message>
    <message>
        <source>--flash takes 1 (e-flash), 2 (Serial) or 3 (NAND)</source>
        <translation>--flash takes 1 (e-flash), 2 (Serial) or 3 (NAND)</translation>
    </message>
    <message>
        <source>--start ADDRESS is required</source>
        <translation>--start ADDRESS is required</translation>
    </message>
    <message>
        <source>--start takes a 32-bit address, decimal or 0x hexadecimal</source>
        <translation>--start takes a 32-bit address, decimal or 0x hexadecimal</translation>
    </message>
    <message>
        <source>-o OUT is required</source>
        <translation>-o OUT is required</translation>
    </message>
    <message>
        <source>%1 is too large: the file size field of a download image is 32-bit</source>
        <translation>%1 is too large: the file size field of a download image is 32-bit</translation>
    </message>
    <message>
        <source>%1 changed while it was read, or %2 cannot be written</source>
        <translation>%1 changed while it was read, or %2 cannot be written</translation>
    </message>
    <message>
        <source>%1: %2 bytes</source>
        <translation>%1: %2 bytes</translation>
    </message>
    <message>
        <source>put a download header in front of a file</source>
        <translation>put a download header in front of a file</translation>
    </message>
    <message>
        <source>usage: zentro-tool wrap --port usb|uart --flash 1|2|3 --start ADDRESS -o OUT IN

Writes the download image OUT: a 1024-byte header block (port, flash memory
1 e-flash, 2 Serial or 3 NAND, start address as given, decimal or 0x hex),
then the bytes of IN, zero-padded to the packet size of the port (1024 for
UART, 64 for USB). OUT appears only when it is complete.
</source>
        <translation>usage: zentro-tool wrap --port usb|uart --flash 1|2|3 --start ADDRESS -o OUT IN

Writes the download image OUT: a 1024-byte header block (port, flash memory
1 e-flash, 2 Serial or 3 NAND, start address as given, decimal or 0x hex),
then the bytes of IN, zero-padded to the packet size of the port (1024 for
UART, 64 for USB). OUT appears only when it is complete.
</translation>
    </message>
    <message>
        <source>the port of the image</source>
        <translation>the port of the image</translation>
    </message>
    <message>
        <source>its flash memory: 1 e-flash, 2 Serial, 3 NAND</source>
        <translation>its flash memory: 1 e-flash, 2 Serial, 3 NAND</translation>
    </message>
    <message>
        <source>its start address, decimal or 0x hexadecimal</source>
        <translation>its start address, decimal or 0x hexadecimal</translation>
    </message>
    <message>
        <source>the download image to write</source>
        <translation>the download image to write</translation>
    </message>
    <message>
        <source>expected one input file IN</source>
        <translation>expected one input file IN</translation>
    </message>
</context>
</TS>
