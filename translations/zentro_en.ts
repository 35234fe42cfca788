<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
        <source>正在解压升级程序...</source>
        <translation>Unpacking the update package...</translation>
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
        <source>USB连接状态: 成功</source>
        <translation>USB connection: OK</translation>
    </message>
    <message>
        <source>USB连接状态: 失败</source>
        <translation>USB connection: failed</translation>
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
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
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
</context>
<context>
    <name>VoiceImage</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</source>
        <translation>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</translation>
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
</context>
</TS>
