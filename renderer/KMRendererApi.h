/* The interface of the renderer library libKMRenderer.so, shared by the player and the library.
 *
 * Plain C (C11 / C++20), no Qt. The library exports the 82 "Lib_" functions below with C
 * linkage in the default calling convention; the player finds them by name with dlsym.
 *
 * Conventions shared by every entry point:
 *  - Every function returns an HRESULT (32-bit; success has bit 31 clear). The player tests
 *    E_FAIL and E_NOINTERFACE by value where it uses a result; entry points that mean nothing
 *    on this platform return E_NOTIMPL.
 *  - Integers are int32_t; positions and durations are int64_t milliseconds passed by value;
 *    rates and ratios are float passed by value.
 *  - Flags are int32_t: -1 for true, 0 for false on the way in; flags coming back are tested
 *    as non-zero (or for 1 where stated).
 *  - Text going in: zero-terminated UTF-16 (char16_t). An empty text is a pointer to an empty
 *    string, never NULL. Only Lib_Video_SaveScreenshotsPack takes an 8-bit base path (UTF-8).
 *  - Text coming out (char16_t **text): the caller allocates a buffer of KM_TEXT_BUFFER_BYTES
 *    (512 bytes = 256 UTF-16 units including the terminator), stores its address in a
 *    variable and passes the variable's address. The library copies at most 255 units plus a
 *    terminator into that buffer, or sets the variable to NULL for "no text". It never
 *    replaces the variable with memory of its own. The caller treats NULL as an empty text.
 *    Exception: Lib_Filters_MultiProps_GetName gets no buffer; the library sets the variable
 *    to a text it holds itself (valid until the next call), which the caller copies.
 *  - Integers coming out: the caller presets the variable (to 0, or -1 where stated) and
 *    reads it after the call whatever the result.
 *  - Records are passed by address; records going in are read only during the call, except
 *    that the texts a TRendererSetup points at stay valid until the next Lib_System_Setup.
 *  - Window handles are 32-bit handles of the player's message layer (0 = none).
 */
#ifndef KM_RENDERER_API_H
#define KM_RENDERER_API_H

#include <stdint.h>

#ifdef __cplusplus
#include <cstddef>
#define KM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#include <stddef.h>
#include <uchar.h>
#define KM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define KM_RENDERER_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes -------------------------------------------------------------------- */

typedef int32_t HRESULT;

#ifndef S_OK
#define S_OK ((HRESULT)0x00000000)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)0x00000001)
#endif
/* Addition: the call was sent to the engine and is not done yet (the engine did not answer in
 * the time the window waits); its effect comes later. Lib_Subs_LoadExternal and
 * Lib_Sound_LoadExternal answer it, and KM_NOTIFY_STREAMS_CHANGED follows once the file is added. */
#define KM_S_PENDING ((HRESULT)0x00000002)
#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001u)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003u)
#endif
#ifndef E_ABORT
#define E_ABORT ((HRESULT)0x80004004u)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005u)
#endif
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057u)
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#endif
#ifndef FAILED
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

/* ---- Constants ----------------------------------------------------------------------- */

#define KM_RENDERER_LIBRARY_NAME "libKMRenderer.so"
#define KM_RENDERER_ENTRY_COUNT 82

/* Out-text buffers: 512 bytes, 256 UTF-16 units including the terminator. */
#define KM_TEXT_BUFFER_BYTES 512
#define KM_TEXT_BUFFER_UNITS 256

/* Flag values. */
#define KM_TRUE (-1)
#define KM_FALSE 0

/* Playback states (Lib_Playback_GetState / Lib_Playback_SetState). 5 is the player's own
 * "error" value when a state query fails; the library never reports it. */
enum {
  KM_STATE_STOPPED = 0,
  KM_STATE_PLAYING = 1,
  KM_STATE_PAUSED = 3,
  KM_STATE_SPEED_PLAY = 4,
  KM_STATE_ERROR = 5
};

/* Part kinds of Lib_Playback_GetPartsCount / GetPartName / GetCurrentPart / GoToPart. */
enum { KM_PART_TITLE = 0, KM_PART_CHAPTER = 1, KM_PART_PLAYLIST = 2 };

/* Screen-position codes (Lib_Video_DisplayMessage, Lib_System_ShowBattery). */
enum {
  KM_POS_BOTTOM_LEFT = 1,
  KM_POS_BOTTOM_CENTER = 2,
  KM_POS_BOTTOM_RIGHT = 3,
  KM_POS_TOP_LEFT = 4,
  KM_POS_TOP_CENTER = 5,
  KM_POS_TOP_RIGHT = 6
};

/* Picture format codes of screenshots and thumbnail sheets. */
enum { KM_PICTURE_BMP = 0, KM_PICTURE_JPEG = 1, KM_PICTURE_PNG = 2 };

/* ---- Notification -------------------------------------------------------------------- *
 * The library posts WM_RENDERER_NOTIFY (wParam 0) through the player's message layer
 * (the program's exported QX_PostMessage) to the window handle in TRendererSetup.MainWindow.
 * lParam is a 32-bit notice: the code in bits 0-7 and, in bits 8-31, the Generation of the
 * set-up record in effect when the file it concerns was opened (KMNotifyMake).
 * The receiver presets an int32_t with lParam and calls Lib_System_GetNotify with its address;
 * the library leaves the notice's code there when the generation is the current one, and 0
 * when the notice belongs to an earlier file, so a late end notice never ends the next file.
 * The player ends the media on KM_NOTIFY_END_OF_MEDIA and says on the OSD that a stream waits
 * between KM_NOTIFY_STREAM_WAITING and KM_NOTIFY_STREAM_RESUMED. */
#define WM_RENDERER_NOTIFY 0x40B
#define KM_NOTIFY_END_OF_MEDIA 1
/* Additions: a stream ran out of data and waits for more (posted again about once a second
 * while it waits), and a stream that waited plays again. */
#define KM_NOTIFY_STREAM_WAITING 2
#define KM_NOTIFY_STREAM_RESUMED 3
/* Addition: an open was refused because too many engine instances are held by files that
 * stopped answering; it concerns no one file (generation 0, always passed on). */
#define KM_NOTIFY_ENGINES_HELD 4
/* Addition: an engine instance left behind by a file that stopped answering was let go (the
 * call that held it returned), so a file refused for KM_NOTIFY_ENGINES_HELD opens again
 * (generation 0, always passed on). */
#define KM_NOTIFY_ENGINE_FREED 5
/* Additions: the engine does not answer because its sound output does not (a sound server that
 * stopped, an output whose open never returns), or because the file does not (a read, open or
 * close of it that does not return). Posted again about once a second while it lasts, with the
 * generation of the file loaded or being opened. */
#define KM_NOTIFY_SOUND_NOT_ANSWERING 6
#define KM_NOTIFY_FILE_NOT_ANSWERING 7
/* Addition: the engine answered a stream file's addition that answered KM_S_PENDING (it was
 * added, or refused): the lists of sound and subtitle streams are to be read again (generation
 * of the file it concerns). */
#define KM_NOTIFY_STREAMS_CHANGED 8
/* Addition: KM_NOTIFY_ENGINES_HELD where the engine that holds the open is held by its sound
 * output (an output whose open never returns), not by a file (generation 0, always passed on). */
#define KM_NOTIFY_ENGINES_HELD_BY_SOUND 9
/* Addition: the engine answers again (and its playback advances) after KM_NOTIFY_SOUND_NOT_ANSWERING
 * or KM_NOTIFY_FILE_NOT_ANSWERING: what was said of it ends now (generation 0, always passed on). */
#define KM_NOTIFY_ENGINE_ANSWERS 10
#define KM_NOTIFY_GENERATION_MASK 0xFFFFFFu

static inline int32_t KMNotifyMake(int32_t code, uint32_t generation) {
  return (int32_t)(((generation & KM_NOTIFY_GENERATION_MASK) << 8) | ((uint32_t)code & 0xFFu));
}
static inline int32_t KMNotifyCode(int32_t notice) { return (int32_t)((uint32_t)notice & 0xFFu); }
static inline uint32_t KMNotifyGeneration(int32_t notice) {
  return ((uint32_t)notice >> 8) & KM_NOTIFY_GENERATION_MASK;
}

/* ---- Records ------------------------------------------------------------------------- *
 * Field order as the player defines it; natural C layout (pointers are 8 bytes on 64-bit
 * systems, so byte offsets are those of the compiler, checked below). Flags are -1/0,
 * texts are zero-terminated UTF-16 owned by the caller. */

/* The splitter, decoder or filter chosen for one format item. All zero = no choice. */
typedef struct TCodecChoice {
  int32_t IsInternal;   /* flag: the library's own component */
  int32_t IsCustom;     /* flag: a component the user registered */
  const char16_t *Clsid;
  const char16_t *Name;
  const char16_t *Path;
} TCodecChoice;

/* Indexes into TRendererSetup.Splitters (group "Splitters"). */
enum {
  KM_SPLITTER_MPEG, KM_SPLITTER_MP4MOV, KM_SPLITTER_OGGOGM, KM_SPLITTER_REALMEDIA,
  KM_SPLITTER_MKV, KM_SPLITTER_FLV, KM_SPLITTER_AVI, KM_SPLITTER_WM, KM_SPLITTER_COUNT
};
/* Indexes into TRendererSetup.VideoDecoders (group "Video"). */
enum {
  KM_VDEC_XVID, KM_VDEC_DIVX, KM_VDEC_MPEG12, KM_VDEC_AVC, KM_VDEC_VC1, KM_VDEC_VP,
  KM_VDEC_THEORA, KM_VDEC_REALVIDEO, KM_VDEC_COUNT
};
/* Indexes into TRendererSetup.AudioDecoders (group "Audio"). */
enum {
  KM_ADEC_MP, KM_ADEC_AC3, KM_ADEC_DTS, KM_ADEC_AAC, KM_ADEC_VORBIS, KM_ADEC_FLAC,
  KM_ADEC_REALAUDIO, KM_ADEC_PCM, KM_ADEC_COUNT
};

#define KM_SPLITTER_FLAG_COUNT 20  /* "Codecs.Splitters.*": CDDA CDXA VTS FLIC D2V DTSAC3 MATROSKA
                                      SHOUTCAST REALMEDIA AVI OGG MPEG MPA DSM (always -1) MP4 FLV
                                      FLAC WAVPACK MPAC */
#define KM_SPLITTER_FLAG_ALWAYS_ON 14  /* the element that is always -1 */
#define KM_VIDEO_FLAG_COUNT 31     /* "Codecs.Video.*": MPEG1 MPEG2 RV H264DXVA VC1DXVA MPEG2DXVA
                                      WMV3DXVA H264 VC1 FLV4 VP62 VP8 XVID DIVX MSMPEG4 WMV SVQ H263
                                      THEORA AMVV INDEO MJPEG CSCD TSCC QTRLE DV UTVD DIRAC LAGARITH
                                      APPLEPR CVID */
#define KM_AUDIO_FLAG_COUNT 22     /* "Codecs.Audio.*": RA MPA DTS LPCM AC3 AAC PS2AUD VORBIS FLAC
                                      NELLY AMR PCM ALAC QDM2 ALS WV MPC APE DSP_TS WMAPRO WMALOSS
                                      WMA12 */

/* Configuration of the next graph, passed to Lib_System_Setup after Lib_System_CleanUp.
 * The library may keep the text and array pointers until the next set-up. */
typedef struct TRendererSetup {
  uint32_t MainWindow;          /* receiver of WM_RENDERER_NOTIFY */
  uint32_t VideoWindow;         /* the main window's video panel */
  const char16_t *LogPath;      /* "QX_video.log" in the data folder */
  int32_t LogOpen;              /* flag: the session log is open */
  int32_t AddSound;             /* flag "Sound.AddSound" */
  TCodecChoice Splitters[KM_SPLITTER_COUNT];
  int32_t SplitterFlags[KM_SPLITTER_FLAG_COUNT];
  TCodecChoice VideoDecoders[KM_VDEC_COUNT];
  int32_t VideoFlags[KM_VIDEO_FLAG_COUNT];
  TCodecChoice AudioDecoders[KM_ADEC_COUNT];
  int32_t AudioFlags[KM_AUDIO_FLAG_COUNT];
  TCodecChoice DvdNavigator;    /* group "DVD", item "Navigator" */
  const TCodecChoice *BlockedFilters;  /* NULL when there are none */
  int32_t BlockedFilterCount;
  const TCodecChoice *CustomFilters;   /* NULL when there are none */
  int32_t CustomFilterCount;
  int32_t RendererCode;         /* library renderer code mapped from "Video.Renderer.Type" */
  int32_t VmrYuv;               /* flag "Video.Renderer.VMR.YUV" */
  int32_t VmrAC;                /* flag "Video.Renderer.VMR.AC" */
  int32_t VmrDecim;             /* flag "Video.Renderer.VMR.Decim" */
  int32_t VmrShrink;            /* flag "Video.Renderer.VMR.Shrink" */
  int32_t EvrQoS;               /* flag "Video.Renderer.EVR.QoS" */
  int32_t VmrSurface;           /* "Video.Renderer.VMR.Surface" 0..2 */
  int32_t Resizer;              /* "Video.Renderer.Common.Resizer" 0..5 */
  int32_t VmrMixer;             /* flag "Video.Renderer.VMR.Mixer" */
  int32_t EvrBuffers;           /* "Video.Renderer.EVR.Bufs" */
  int32_t SubTextureBufSize;    /* "Subtitles.Texture.BufSz" */
  int32_t SubTextureMaxRes;     /* mapped "Subtitles.Texture.MaxRes" */
  int32_t SubTexturePow2;       /* flag "Subtitles.Texture.Pow2" */
  int32_t SubTextureAnim;       /* flag "Subtitles.Texture.Anim" */
  int32_t SyncVideo;            /* flag "Video.Renderer.Sync.Vid" */
  int32_t SyncDisplay;          /* flag "Video.Renderer.Sync.Disp" */
  int32_t SyncNearest;          /* flag "Video.Renderer.Sync.Near" */
  int32_t SyncLineDelta;        /* "Video.Renderer.Sync.LineDelta" */
  int32_t SyncColumnDelta;      /* "Video.Renderer.Sync.ColDelta" */
  float SyncCycleDelta;         /* "Video.Renderer.Sync.CycleDelta" */
  float SyncTargetOffset;       /* "Video.Renderer.Sync.TargetOffset" */
  float SyncControlLimit;       /* "Video.Renderer.Sync.ControlLimit" */
  int32_t DxvaOff;              /* -1 when "Video.BCS.DXVA" is off, 0 when on */
  const char16_t *SubtitleFolders; /* "|dir|dir..." or an empty text */
  int32_t BatteryBorderColor;   /* "Core.Battery.Colors.Border" */
  int32_t BatteryBackColor;     /* "Core.Battery.Colors.Back" */
  int32_t BatteryLowColor;      /* "Core.Battery.Colors.Low" */
  int32_t BatteryMiddleColor;   /* "Core.Battery.Colors.Middle" */
  int32_t BatteryHighColor;     /* "Core.Battery.Colors.Hight" */
  /* Generation of the file opened after this set-up (1..0xFFFFFF, changes at every set-up);
   * notices about that file carry it (see WM_RENDERER_NOTIFY). */
  uint32_t Generation;
  /* The video decoder's hardware decoding values, kept by the player in its registry store:
   * the compatibility check 0..3 (0 full, 1 without the level check, 2 without the
   * reference-frames check, 3 none) and a flag for no hardware decoding of standard-definition
   * pictures (below 720 lines). */
  int32_t HwCompatCheck;
  int32_t HwOffForSD;
} TRendererSetup;

/* Host contract of the library (libKMRenderer.so):
 *  - Video: the player's video panel widget carries the Qt dynamic property "qxWindowHandle"
 *    with the handle given as VideoWindow. At Lib_System_Setup the library puts its video
 *    widget (objectName "KMVideo") inside that panel, filling it and following its size, and
 *    removes it when a set-up names no panel (or one nobody carries). Without any set-up the
 *    library plays without a picture and posts no notices.
 *  - Locale: libmpv needs the C numeric locale; the program calls setlocale(LC_NUMERIC, "C")
 *    after creating its QApplication (which resets it).
 *  - The environment variable QX_RENDERER_OPTIONS may add libmpv options as blank-separated
 *    "name=value" pairs, read once when the library first starts playback (tests use
 *    "ao=null"). */

/* Audio processing, Lib_Sound_SetParams / Lib_Sound_GetParams. */
typedef struct TAudioParams {
  int32_t Enabled;              /* flag "AudioSw.Enabled": the processing chain is on */
  int32_t DownSample;           /* flag "AudioSw.DownSamp" */
  int32_t ShiftMs;              /* "AudioSw.Shift": audio delay in milliseconds */
  int32_t Normalize;            /* -1 when "AudioSw.Norm" is not 0 */
  int32_t Regain;               /* flag "AudioSw.Regain" */
  int32_t NormalizeMode1;       /* -1 when "AudioSw.Norm" is 1 */
  int32_t Boost;                /* "AudioSw.Boost" */
  const char16_t *OutDevice;    /* "Sound.OutDevice": output device name */
} TAudioParams;

/* Equaliser, Lib_Sound_SetEqParams. */
typedef struct TEqParams {
  int32_t Enabled;              /* flag "AudioSw.Eq.Enabled" */
  int32_t Gain;                 /* "AudioSw.Eq.Gain" */
  int32_t Bands[10];            /* "AudioSw.Eq.B1" .. "AudioSw.Eq.B10" */
} TEqParams;

/* Subtitle drawing, Lib_Subs_SetParams / Lib_Subs_GetParams. Keys begin "Subtitles.". */
typedef struct TSubsParams {
  int32_t AlignLeft;            /* "View.Align.Left" */
  int32_t AlignTop;             /* "View.Align.Top" */
  int32_t AlignRight;           /* "View.Align.Right" */
  int32_t AlignBottom;          /* "View.Align.Bottom" */
  int32_t AlignPos;             /* "View.Align.Pos" */
  int32_t BorderType;           /* "View.Border.Type" */
  int32_t BorderWidth;          /* "View.Border.BWidth" */
  int32_t ShadowDepth;          /* "View.Border.SDepth" */
  int32_t PrimaryColor;         /* "View.Colors.Primary" (TColor, BGR) */
  int32_t OutlineColor;         /* "View.Colors.Outline" */
  int32_t ShadowColor;          /* "View.Colors.Shadow" */
  int32_t FontCharset;          /* "View.Font.Charset" */
  const char16_t *FontName;     /* "View.Font.Name" */
  int32_t FontSize;             /* "View.Font.Size" */
  int32_t FontScaleX;           /* "View.Font.ScaleX" */
  int32_t FontScaleY;           /* "View.Font.ScaleY" */
  int32_t FontWeight;           /* 700 bold, 400 normal */
  int32_t Reserved[5];          /* always 0 */
  int32_t PreBuffer;            /* flag "PreBuf" */
  int32_t Buffer;               /* flag "Buffer" */
  int32_t ForcedOnly;           /* flag "ForcedOnly" */
  int32_t Poligonize;           /* flag "Poligonize" */
  int32_t FlipPicture;          /* flag "FlipPic" */
  int32_t FlipSubtitles;        /* flag "FlipSubs" */
  int32_t DelayMs;              /* "View.Timing.Delay": subtitle delay in milliseconds */
  int32_t SpeedSubs;            /* "View.Timing.SpdSubs" */
  int32_t SpeedVideo;           /* "View.Timing.SpdVid" */
  int32_t BlockVSFilter;        /* flag "BlockVSFilter" */
  int32_t PicHorizontal;        /* "PicSize.Horiz" */
  int32_t PicVertical;          /* "PicSize.Vert" */
  int32_t PicResolution;        /* "PicSize.Resolution" */
  int32_t PicWidth;             /* "PicSize.W" */
  int32_t PicHeight;            /* "PicSize.H" */
  int32_t LoadingIdx;           /* "Loading.Idx" */
  int32_t LoadingExternal;      /* flag "Loading.External" */
  int32_t LoadingEmbedded;      /* flag "Loading.Embedded" */
  int32_t Debug;                /* flag: subtitle debug display */
  int32_t UseMediaFPS;          /* flag "UseMediaFPS" */
} TSubsParams;

/* Picture geometry, Lib_Video_GetParams / Lib_Video_SetParams. */
typedef struct TVideoParams {
  int32_t AspectMode;           /* 0 original, 1 fit width, 2 fit height, 3 free, 4 AspectRatio */
  float AspectRatio;            /* width / height */
  float ZoomX;                  /* 1.0 = 100 % */
  float ZoomY;
  int32_t ShiftX;
  int32_t ShiftY;
} TVideoParams;

/* Thumbnail sheet, Lib_Video_SaveThumbnails. Label texts end with ":". */
typedef struct TThumbnailParams {
  const char16_t *Path;         /* target file */
  int32_t FormatCode;           /* KM_PICTURE_* */
  int32_t Rows;                 /* "Thumbnails.Rows" */
  int32_t Cols;                 /* "Thumbnails.Cols" */
  int32_t Width;                /* "Thumbnails.Width" */
  int32_t Quality;              /* "Thumbnails.Quality" */
  const char16_t *Version;      /* program version text */
  int32_t Build;                /* build number */
  const char16_t *Note;         /* disc and subtitle note */
  const char16_t *LabelFileName;
  const char16_t *LabelFileSize;
  const char16_t *LabelDuration;
  const char16_t *LabelVideo;
  const char16_t *LabelAudio;
  const char16_t *LabelAddition;
} TThumbnailParams;

/* Rectangle of Lib_Video_CulcDrawRect. */
typedef struct TKMRect {
  int32_t Left, Top, Right, Bottom;
} TKMRect;

/* Lib_Video_GetFormat: the displayed picture size first (non-zero means the media has video;
 * Width / Height is its aspect ratio), then the coded size of the stream. */
typedef struct TVideoFormat {
  int32_t Width;
  int32_t Height;
  int32_t SourceWidth;
  int32_t SourceHeight;
} TVideoFormat;

KM_STATIC_ASSERT(sizeof(TCodecChoice) == 32, "TCodecChoice layout");
KM_STATIC_ASSERT(sizeof(TAudioParams) == 40, "TAudioParams layout");
KM_STATIC_ASSERT(sizeof(TEqParams) == 48, "TEqParams layout");
KM_STATIC_ASSERT(sizeof(TSubsParams) == 176, "TSubsParams layout");
KM_STATIC_ASSERT(sizeof(TVideoParams) == 24, "TVideoParams layout");
KM_STATIC_ASSERT(sizeof(TThumbnailParams) == 104, "TThumbnailParams layout");
KM_STATIC_ASSERT(sizeof(TRendererSetup) == 1280, "TRendererSetup layout");
KM_STATIC_ASSERT(sizeof(TKMRect) == 16, "TKMRect layout");
KM_STATIC_ASSERT(sizeof(TVideoFormat) == 16, "TVideoFormat layout");
KM_STATIC_ASSERT(offsetof(TRendererSetup, SubtitleFolders) == 1240, "TRendererSetup layout");
KM_STATIC_ASSERT(offsetof(TRendererSetup, Generation) == 1268, "TRendererSetup layout");
KM_STATIC_ASSERT(offsetof(TSubsParams, FontName) == 48, "TSubsParams layout");
KM_STATIC_ASSERT(offsetof(TSubsParams, UseMediaFPS) == 168, "TSubsParams layout");

/* The decode chain of the loaded file, handed out by Lib_System_GetGraph: the stages that
 * play it (sources, demuxer, decoders, filters, outputs) as filters with pins. The library
 * holds the record and its texts until the next Lib_System_GetGraph or Lib_System_CleanUp;
 * the caller copies what it keeps. Texts are zero-terminated UTF-16, never NULL ("" when
 * unknown). */
typedef struct TGraphFilter {
  const char16_t *Name;        /* unique within the graph, e.g. "Video decoder: h264" */
  const char16_t *Kind;        /* "Source", "Demuxer", "Video decoder", "Audio filter", ... */
  const char16_t *Description; /* the library's long name of the stage, or "" */
  const char16_t *Module;      /* the library that runs the stage ("libavcodec", ...) */
  int32_t InputPins;
  int32_t OutputPins;
  int32_t DownstreamCount;     /* connected output pins */
  const int32_t *Downstream;   /* indices into Filters of the stages those pins feed */
} TGraphFilter;

typedef struct TGraph {
  int32_t Count;
  const TGraphFilter *Filters;
} TGraph;

/* ---- Entry points, in slot order (slot 1 first) -------------------------------------- */
/* Playback (slots 1-17) */
KM_RENDERER_API HRESULT Lib_Playback_OpenFile(const char16_t *mediaPath, const char16_t *subtitlePath);
KM_RENDERER_API HRESULT Lib_Playback_GetState(int32_t *state);
KM_RENDERER_API HRESULT Lib_Playback_SetState(int32_t state);
KM_RENDERER_API HRESULT Lib_Playback_GetPosition(int64_t *positionMs);
KM_RENDERER_API HRESULT Lib_Playback_SetPosition(int64_t positionMs, int32_t flags);
KM_RENDERER_API HRESULT Lib_Playback_JumpForward(int64_t targetMs, int32_t keyFrame);
KM_RENDERER_API HRESULT Lib_Playback_JumpBackward(int64_t targetMs, int32_t keyFrame);
KM_RENDERER_API HRESULT Lib_Playback_GetDuration(int64_t *durationMs);
KM_RENDERER_API HRESULT Lib_Playback_GetRate(float *rate);
KM_RENDERER_API HRESULT Lib_Playback_SetRate(float rate);
KM_RENDERER_API HRESULT Lib_Playback_FrameStep(int32_t frames);
KM_RENDERER_API HRESULT Lib_Playback_GetPartsCount(int32_t kind, int32_t parent, int32_t *count);
KM_RENDERER_API HRESULT Lib_Playback_GetPartName(int32_t kind, int32_t parent, int32_t index, char16_t **text);
KM_RENDERER_API HRESULT Lib_Playback_GetCurrentPart(int32_t kind, int32_t *index);
KM_RENDERER_API HRESULT Lib_Playback_GoToPart(int32_t kind, int32_t title, int32_t chapter);
KM_RENDERER_API HRESULT Lib_Playback_PrevChapter(void);
KM_RENDERER_API HRESULT Lib_Playback_NextChapter(void);

/* Sound (slots 18-31) */
KM_RENDERER_API HRESULT Lib_Sound_GetStreamVolume(int32_t stream, int32_t *volume);
KM_RENDERER_API HRESULT Lib_Sound_SetStreamVolume(int32_t stream, int32_t volume);
KM_RENDERER_API HRESULT Lib_Sound_GetStreamBallance(int32_t stream, int32_t *balance);
KM_RENDERER_API HRESULT Lib_Sound_SetStreamBallance(int32_t stream, int32_t balance);
KM_RENDERER_API HRESULT Lib_Sound_GetStreamsCount(int32_t *count);
KM_RENDERER_API HRESULT Lib_Sound_GetStreamIndex(int32_t *index);
KM_RENDERER_API HRESULT Lib_Sound_GetExternalStreamIndex(int32_t *index);
KM_RENDERER_API HRESULT Lib_Sound_GetStreamName(int32_t index, char16_t **text);
KM_RENDERER_API HRESULT Lib_Sound_SwitchStream(int32_t index);
KM_RENDERER_API HRESULT Lib_Sound_GetParams(TAudioParams *params);
KM_RENDERER_API HRESULT Lib_Sound_SetParams(const TAudioParams *params);
KM_RENDERER_API HRESULT Lib_Sound_LoadExternal(const char16_t *path);
KM_RENDERER_API HRESULT Lib_Sound_GetEqParams(TEqParams *params);
KM_RENDERER_API HRESULT Lib_Sound_SetEqParams(const TEqParams *params);

/* Subtitles (slots 32-40) */
KM_RENDERER_API HRESULT Lib_Subs_GetStreamsCount(int32_t *count);
KM_RENDERER_API HRESULT Lib_Subs_GetStreamIndex(int32_t *index);
KM_RENDERER_API HRESULT Lib_Subs_GetExternalFileName(char16_t **text);
KM_RENDERER_API HRESULT Lib_Subs_GetStreamName(int32_t index, int32_t wantFilePath, char16_t **text);
KM_RENDERER_API HRESULT Lib_Subs_SwitchStream(int32_t index);
KM_RENDERER_API HRESULT Lib_Subs_ShowHideStream(int32_t hide);
KM_RENDERER_API HRESULT Lib_Subs_GetParams(TSubsParams *params);
KM_RENDERER_API HRESULT Lib_Subs_SetParams(const TSubsParams *params);
KM_RENDERER_API HRESULT Lib_Subs_LoadExternal(const char16_t *path);

/* Video (slots 41-53) */
KM_RENDERER_API HRESULT Lib_Video_UpdatePosition(void);
KM_RENDERER_API HRESULT Lib_Video_CulcDrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TKMRect *drawRect);
KM_RENDERER_API HRESULT Lib_Video_GetParams(TVideoParams *params);
KM_RENDERER_API HRESULT Lib_Video_SetParams(const TVideoParams *params);
KM_RENDERER_API HRESULT Lib_Video_GetFormat(TVideoFormat *format);
KM_RENDERER_API HRESULT Lib_Video_DisplayModeChanged(void);
KM_RENDERER_API HRESULT Lib_Video_SaveScreenshot(const char16_t *path, int32_t formatCode, int32_t timeStamp, const char16_t *infoText);
KM_RENDERER_API HRESULT Lib_Video_SaveScreenshotsPack(const char *basePath, int32_t formatCode, int32_t count, int32_t timeStamp, const char16_t *infoText);
KM_RENDERER_API HRESULT Lib_Video_SaveThumbnails(const TThumbnailParams *params);
KM_RENDERER_API HRESULT Lib_Video_ColorControl(int32_t brightness, int32_t contrast, int32_t reserved, int32_t saturation);
KM_RENDERER_API HRESULT Lib_Video_DisplayMessage(int32_t positionCode, const char16_t *text, int32_t durationMs, int32_t fontSize, const char16_t *fontFamily, int32_t textColor, int32_t outlineColor);
KM_RENDERER_API HRESULT Lib_Video_UpdateMessage(void);
KM_RENDERER_API HRESULT Lib_Video_StreamConnected(int32_t *connected);

/* DVD (slots 54-58) */
KM_RENDERER_API HRESULT Lib_DVD_SetMenu(int32_t menuId, int32_t reserved);
KM_RENDERER_API HRESULT Lib_DVD_GetAnglesCount(int32_t *count);
KM_RENDERER_API HRESULT Lib_DVD_GetAngleName(int32_t index, char16_t **text);
KM_RENDERER_API HRESULT Lib_DVD_SetAngle(int32_t index);
KM_RENDERER_API HRESULT Lib_DVD_SetDefaultLangs(const char16_t *audioLang, const char16_t *subtitleLang, const char16_t *menuLang);

/* System (slots 59-73) */
KM_RENDERER_API HRESULT Lib_System_Setup(const TRendererSetup *setup);
KM_RENDERER_API HRESULT Lib_System_GetNotify(int32_t *code);
KM_RENDERER_API HRESULT Lib_System_CleanUp(void);
KM_RENDERER_API HRESULT Lib_System_ShowDebugInfo(int32_t show);
KM_RENDERER_API HRESULT Lib_System_ShowBattery(int32_t show, int32_t percent, int32_t transparency, int32_t positionCode);
KM_RENDERER_API HRESULT Lib_System_GetMediaInfo(char16_t **text);
KM_RENDERER_API HRESULT Lib_System_ExtMediaInfoOpen(const char16_t *path);
KM_RENDERER_API HRESULT Lib_System_GetExtMediaInfo(int32_t streamKind, int32_t streamIndex, const char16_t *key, char16_t **text);
KM_RENDERER_API HRESULT Lib_System_ExtMediaInfoClose(void);
KM_RENDERER_API HRESULT Lib_System_GetGraph(void **graph); /* a const TGraph *, E_NOINTERFACE without a file */
KM_RENDERER_API HRESULT Lib_System_GetLangsCount(int32_t *count);
KM_RENDERER_API HRESULT Lib_System_GetLangName(int32_t index, char16_t **text);
KM_RENDERER_API HRESULT Lib_System_ShowStats(int32_t show);
KM_RENDERER_API HRESULT Lib_System_GetFFMpegCompiler(char16_t **text);
KM_RENDERER_API HRESULT Lib_System_GetLibAVCVersion(char16_t **text);

/* Filters (slots 74-81) and DXVA (slot 82) */
KM_RENDERER_API HRESULT Lib_Filters_GetFilters(void **filters);
KM_RENDERER_API HRESULT Lib_Filters_GetFiltersCount(int32_t *count);
KM_RENDERER_API HRESULT Lib_Filters_GetFilterName(int32_t index, char16_t **text);
KM_RENDERER_API HRESULT Lib_Filters_HasPropertyPage(int32_t index, int32_t *hasPage);
KM_RENDERER_API HRESULT Lib_Filters_ShowFilterProperty(const char16_t *filterName, uint32_t parentWindow, int32_t index);
KM_RENDERER_API HRESULT Lib_Filters_MultiProps_GetCount(int32_t filterIndex, int32_t *count);
KM_RENDERER_API HRESULT Lib_Filters_MultiProps_GetName(int32_t filterIndex, int32_t streamIndex, const char16_t **text, int32_t *group, int32_t *state);
KM_RENDERER_API HRESULT Lib_Filters_MultiProps_SetStream(int32_t streamIndex, int32_t filterIndex, int32_t *accepted);
KM_RENDERER_API HRESULT Lib_DXVA_GetDescription(int32_t *value);

/* ---- Function pointer types, in slot order ------------------------------------------- */
typedef HRESULT (*PFN_Lib_Playback_OpenFile)(const char16_t *mediaPath, const char16_t *subtitlePath);
typedef HRESULT (*PFN_Lib_Playback_GetState)(int32_t *state);
typedef HRESULT (*PFN_Lib_Playback_SetState)(int32_t state);
typedef HRESULT (*PFN_Lib_Playback_GetPosition)(int64_t *positionMs);
typedef HRESULT (*PFN_Lib_Playback_SetPosition)(int64_t positionMs, int32_t flags);
typedef HRESULT (*PFN_Lib_Playback_JumpForward)(int64_t targetMs, int32_t keyFrame);
typedef HRESULT (*PFN_Lib_Playback_JumpBackward)(int64_t targetMs, int32_t keyFrame);
typedef HRESULT (*PFN_Lib_Playback_GetDuration)(int64_t *durationMs);
typedef HRESULT (*PFN_Lib_Playback_GetRate)(float *rate);
typedef HRESULT (*PFN_Lib_Playback_SetRate)(float rate);
typedef HRESULT (*PFN_Lib_Playback_FrameStep)(int32_t frames);
typedef HRESULT (*PFN_Lib_Playback_GetPartsCount)(int32_t kind, int32_t parent, int32_t *count);
typedef HRESULT (*PFN_Lib_Playback_GetPartName)(int32_t kind, int32_t parent, int32_t index, char16_t **text);
typedef HRESULT (*PFN_Lib_Playback_GetCurrentPart)(int32_t kind, int32_t *index);
typedef HRESULT (*PFN_Lib_Playback_GoToPart)(int32_t kind, int32_t title, int32_t chapter);
typedef HRESULT (*PFN_Lib_Playback_PrevChapter)(void);
typedef HRESULT (*PFN_Lib_Playback_NextChapter)(void);
typedef HRESULT (*PFN_Lib_Sound_GetStreamVolume)(int32_t stream, int32_t *volume);
typedef HRESULT (*PFN_Lib_Sound_SetStreamVolume)(int32_t stream, int32_t volume);
typedef HRESULT (*PFN_Lib_Sound_GetStreamBallance)(int32_t stream, int32_t *balance);
typedef HRESULT (*PFN_Lib_Sound_SetStreamBallance)(int32_t stream, int32_t balance);
typedef HRESULT (*PFN_Lib_Sound_GetStreamsCount)(int32_t *count);
typedef HRESULT (*PFN_Lib_Sound_GetStreamIndex)(int32_t *index);
typedef HRESULT (*PFN_Lib_Sound_GetExternalStreamIndex)(int32_t *index);
typedef HRESULT (*PFN_Lib_Sound_GetStreamName)(int32_t index, char16_t **text);
typedef HRESULT (*PFN_Lib_Sound_SwitchStream)(int32_t index);
typedef HRESULT (*PFN_Lib_Sound_GetParams)(TAudioParams *params);
typedef HRESULT (*PFN_Lib_Sound_SetParams)(const TAudioParams *params);
typedef HRESULT (*PFN_Lib_Sound_LoadExternal)(const char16_t *path);
typedef HRESULT (*PFN_Lib_Sound_GetEqParams)(TEqParams *params);
typedef HRESULT (*PFN_Lib_Sound_SetEqParams)(const TEqParams *params);
typedef HRESULT (*PFN_Lib_Subs_GetStreamsCount)(int32_t *count);
typedef HRESULT (*PFN_Lib_Subs_GetStreamIndex)(int32_t *index);
typedef HRESULT (*PFN_Lib_Subs_GetExternalFileName)(char16_t **text);
typedef HRESULT (*PFN_Lib_Subs_GetStreamName)(int32_t index, int32_t wantFilePath, char16_t **text);
typedef HRESULT (*PFN_Lib_Subs_SwitchStream)(int32_t index);
typedef HRESULT (*PFN_Lib_Subs_ShowHideStream)(int32_t hide);
typedef HRESULT (*PFN_Lib_Subs_GetParams)(TSubsParams *params);
typedef HRESULT (*PFN_Lib_Subs_SetParams)(const TSubsParams *params);
typedef HRESULT (*PFN_Lib_Subs_LoadExternal)(const char16_t *path);
typedef HRESULT (*PFN_Lib_Video_UpdatePosition)(void);
typedef HRESULT (*PFN_Lib_Video_CulcDrawRect)(int32_t left, int32_t top, int32_t right, int32_t bottom, TKMRect *drawRect);
typedef HRESULT (*PFN_Lib_Video_GetParams)(TVideoParams *params);
typedef HRESULT (*PFN_Lib_Video_SetParams)(const TVideoParams *params);
typedef HRESULT (*PFN_Lib_Video_GetFormat)(TVideoFormat *format);
typedef HRESULT (*PFN_Lib_Video_DisplayModeChanged)(void);
typedef HRESULT (*PFN_Lib_Video_SaveScreenshot)(const char16_t *path, int32_t formatCode, int32_t timeStamp, const char16_t *infoText);
typedef HRESULT (*PFN_Lib_Video_SaveScreenshotsPack)(const char *basePath, int32_t formatCode, int32_t count, int32_t timeStamp, const char16_t *infoText);
typedef HRESULT (*PFN_Lib_Video_SaveThumbnails)(const TThumbnailParams *params);
typedef HRESULT (*PFN_Lib_Video_ColorControl)(int32_t brightness, int32_t contrast, int32_t reserved, int32_t saturation);
typedef HRESULT (*PFN_Lib_Video_DisplayMessage)(int32_t positionCode, const char16_t *text, int32_t durationMs, int32_t fontSize, const char16_t *fontFamily, int32_t textColor, int32_t outlineColor);
typedef HRESULT (*PFN_Lib_Video_UpdateMessage)(void);
typedef HRESULT (*PFN_Lib_Video_StreamConnected)(int32_t *connected);
typedef HRESULT (*PFN_Lib_DVD_SetMenu)(int32_t menuId, int32_t reserved);
typedef HRESULT (*PFN_Lib_DVD_GetAnglesCount)(int32_t *count);
typedef HRESULT (*PFN_Lib_DVD_GetAngleName)(int32_t index, char16_t **text);
typedef HRESULT (*PFN_Lib_DVD_SetAngle)(int32_t index);
typedef HRESULT (*PFN_Lib_DVD_SetDefaultLangs)(const char16_t *audioLang, const char16_t *subtitleLang, const char16_t *menuLang);
typedef HRESULT (*PFN_Lib_System_Setup)(const TRendererSetup *setup);
typedef HRESULT (*PFN_Lib_System_GetNotify)(int32_t *code);
typedef HRESULT (*PFN_Lib_System_CleanUp)(void);
typedef HRESULT (*PFN_Lib_System_ShowDebugInfo)(int32_t show);
typedef HRESULT (*PFN_Lib_System_ShowBattery)(int32_t show, int32_t percent, int32_t transparency, int32_t positionCode);
typedef HRESULT (*PFN_Lib_System_GetMediaInfo)(char16_t **text);
typedef HRESULT (*PFN_Lib_System_ExtMediaInfoOpen)(const char16_t *path);
typedef HRESULT (*PFN_Lib_System_GetExtMediaInfo)(int32_t streamKind, int32_t streamIndex, const char16_t *key, char16_t **text);
typedef HRESULT (*PFN_Lib_System_ExtMediaInfoClose)(void);
typedef HRESULT (*PFN_Lib_System_GetGraph)(void **graph);
typedef HRESULT (*PFN_Lib_System_GetLangsCount)(int32_t *count);
typedef HRESULT (*PFN_Lib_System_GetLangName)(int32_t index, char16_t **text);
typedef HRESULT (*PFN_Lib_System_ShowStats)(int32_t show);
typedef HRESULT (*PFN_Lib_System_GetFFMpegCompiler)(char16_t **text);
typedef HRESULT (*PFN_Lib_System_GetLibAVCVersion)(char16_t **text);
typedef HRESULT (*PFN_Lib_Filters_GetFilters)(void **filters);
typedef HRESULT (*PFN_Lib_Filters_GetFiltersCount)(int32_t *count);
typedef HRESULT (*PFN_Lib_Filters_GetFilterName)(int32_t index, char16_t **text);
typedef HRESULT (*PFN_Lib_Filters_HasPropertyPage)(int32_t index, int32_t *hasPage);
typedef HRESULT (*PFN_Lib_Filters_ShowFilterProperty)(const char16_t *filterName, uint32_t parentWindow, int32_t index);
typedef HRESULT (*PFN_Lib_Filters_MultiProps_GetCount)(int32_t filterIndex, int32_t *count);
typedef HRESULT (*PFN_Lib_Filters_MultiProps_GetName)(int32_t filterIndex, int32_t streamIndex, const char16_t **text, int32_t *group, int32_t *state);
typedef HRESULT (*PFN_Lib_Filters_MultiProps_SetStream)(int32_t streamIndex, int32_t filterIndex, int32_t *accepted);
typedef HRESULT (*PFN_Lib_DXVA_GetDescription)(int32_t *value);

/* Names of the entry points, in slot order: KMRendererEntryNames[slot - 1]. */
static const char *const KMRendererEntryNames[KM_RENDERER_ENTRY_COUNT] = {
    "Lib_Playback_OpenFile",
    "Lib_Playback_GetState",
    "Lib_Playback_SetState",
    "Lib_Playback_GetPosition",
    "Lib_Playback_SetPosition",
    "Lib_Playback_JumpForward",
    "Lib_Playback_JumpBackward",
    "Lib_Playback_GetDuration",
    "Lib_Playback_GetRate",
    "Lib_Playback_SetRate",
    "Lib_Playback_FrameStep",
    "Lib_Playback_GetPartsCount",
    "Lib_Playback_GetPartName",
    "Lib_Playback_GetCurrentPart",
    "Lib_Playback_GoToPart",
    "Lib_Playback_PrevChapter",
    "Lib_Playback_NextChapter",
    "Lib_Sound_GetStreamVolume",
    "Lib_Sound_SetStreamVolume",
    "Lib_Sound_GetStreamBallance",
    "Lib_Sound_SetStreamBallance",
    "Lib_Sound_GetStreamsCount",
    "Lib_Sound_GetStreamIndex",
    "Lib_Sound_GetExternalStreamIndex",
    "Lib_Sound_GetStreamName",
    "Lib_Sound_SwitchStream",
    "Lib_Sound_GetParams",
    "Lib_Sound_SetParams",
    "Lib_Sound_LoadExternal",
    "Lib_Sound_GetEqParams",
    "Lib_Sound_SetEqParams",
    "Lib_Subs_GetStreamsCount",
    "Lib_Subs_GetStreamIndex",
    "Lib_Subs_GetExternalFileName",
    "Lib_Subs_GetStreamName",
    "Lib_Subs_SwitchStream",
    "Lib_Subs_ShowHideStream",
    "Lib_Subs_GetParams",
    "Lib_Subs_SetParams",
    "Lib_Subs_LoadExternal",
    "Lib_Video_UpdatePosition",
    "Lib_Video_CulcDrawRect",
    "Lib_Video_GetParams",
    "Lib_Video_SetParams",
    "Lib_Video_GetFormat",
    "Lib_Video_DisplayModeChanged",
    "Lib_Video_SaveScreenshot",
    "Lib_Video_SaveScreenshotsPack",
    "Lib_Video_SaveThumbnails",
    "Lib_Video_ColorControl",
    "Lib_Video_DisplayMessage",
    "Lib_Video_UpdateMessage",
    "Lib_Video_StreamConnected",
    "Lib_DVD_SetMenu",
    "Lib_DVD_GetAnglesCount",
    "Lib_DVD_GetAngleName",
    "Lib_DVD_SetAngle",
    "Lib_DVD_SetDefaultLangs",
    "Lib_System_Setup",
    "Lib_System_GetNotify",
    "Lib_System_CleanUp",
    "Lib_System_ShowDebugInfo",
    "Lib_System_ShowBattery",
    "Lib_System_GetMediaInfo",
    "Lib_System_ExtMediaInfoOpen",
    "Lib_System_GetExtMediaInfo",
    "Lib_System_ExtMediaInfoClose",
    "Lib_System_GetGraph",
    "Lib_System_GetLangsCount",
    "Lib_System_GetLangName",
    "Lib_System_ShowStats",
    "Lib_System_GetFFMpegCompiler",
    "Lib_System_GetLibAVCVersion",
    "Lib_Filters_GetFilters",
    "Lib_Filters_GetFiltersCount",
    "Lib_Filters_GetFilterName",
    "Lib_Filters_HasPropertyPage",
    "Lib_Filters_ShowFilterProperty",
    "Lib_Filters_MultiProps_GetCount",
    "Lib_Filters_MultiProps_GetName",
    "Lib_Filters_MultiProps_SetStream",
    "Lib_DXVA_GetDescription",
};

/* X(slot, name) for every entry point in slot order, e.g. to declare a table of typed slots:
 *   #define SLOT(n, name) PFN_##name name;  KM_RENDERER_ENTRY_POINTS(SLOT) */
#define KM_RENDERER_ENTRY_POINTS(X) \
  X(1, Lib_Playback_OpenFile) \
  X(2, Lib_Playback_GetState) \
  X(3, Lib_Playback_SetState) \
  X(4, Lib_Playback_GetPosition) \
  X(5, Lib_Playback_SetPosition) \
  X(6, Lib_Playback_JumpForward) \
  X(7, Lib_Playback_JumpBackward) \
  X(8, Lib_Playback_GetDuration) \
  X(9, Lib_Playback_GetRate) \
  X(10, Lib_Playback_SetRate) \
  X(11, Lib_Playback_FrameStep) \
  X(12, Lib_Playback_GetPartsCount) \
  X(13, Lib_Playback_GetPartName) \
  X(14, Lib_Playback_GetCurrentPart) \
  X(15, Lib_Playback_GoToPart) \
  X(16, Lib_Playback_PrevChapter) \
  X(17, Lib_Playback_NextChapter) \
  X(18, Lib_Sound_GetStreamVolume) \
  X(19, Lib_Sound_SetStreamVolume) \
  X(20, Lib_Sound_GetStreamBallance) \
  X(21, Lib_Sound_SetStreamBallance) \
  X(22, Lib_Sound_GetStreamsCount) \
  X(23, Lib_Sound_GetStreamIndex) \
  X(24, Lib_Sound_GetExternalStreamIndex) \
  X(25, Lib_Sound_GetStreamName) \
  X(26, Lib_Sound_SwitchStream) \
  X(27, Lib_Sound_GetParams) \
  X(28, Lib_Sound_SetParams) \
  X(29, Lib_Sound_LoadExternal) \
  X(30, Lib_Sound_GetEqParams) \
  X(31, Lib_Sound_SetEqParams) \
  X(32, Lib_Subs_GetStreamsCount) \
  X(33, Lib_Subs_GetStreamIndex) \
  X(34, Lib_Subs_GetExternalFileName) \
  X(35, Lib_Subs_GetStreamName) \
  X(36, Lib_Subs_SwitchStream) \
  X(37, Lib_Subs_ShowHideStream) \
  X(38, Lib_Subs_GetParams) \
  X(39, Lib_Subs_SetParams) \
  X(40, Lib_Subs_LoadExternal) \
  X(41, Lib_Video_UpdatePosition) \
  X(42, Lib_Video_CulcDrawRect) \
  X(43, Lib_Video_GetParams) \
  X(44, Lib_Video_SetParams) \
  X(45, Lib_Video_GetFormat) \
  X(46, Lib_Video_DisplayModeChanged) \
  X(47, Lib_Video_SaveScreenshot) \
  X(48, Lib_Video_SaveScreenshotsPack) \
  X(49, Lib_Video_SaveThumbnails) \
  X(50, Lib_Video_ColorControl) \
  X(51, Lib_Video_DisplayMessage) \
  X(52, Lib_Video_UpdateMessage) \
  X(53, Lib_Video_StreamConnected) \
  X(54, Lib_DVD_SetMenu) \
  X(55, Lib_DVD_GetAnglesCount) \
  X(56, Lib_DVD_GetAngleName) \
  X(57, Lib_DVD_SetAngle) \
  X(58, Lib_DVD_SetDefaultLangs) \
  X(59, Lib_System_Setup) \
  X(60, Lib_System_GetNotify) \
  X(61, Lib_System_CleanUp) \
  X(62, Lib_System_ShowDebugInfo) \
  X(63, Lib_System_ShowBattery) \
  X(64, Lib_System_GetMediaInfo) \
  X(65, Lib_System_ExtMediaInfoOpen) \
  X(66, Lib_System_GetExtMediaInfo) \
  X(67, Lib_System_ExtMediaInfoClose) \
  X(68, Lib_System_GetGraph) \
  X(69, Lib_System_GetLangsCount) \
  X(70, Lib_System_GetLangName) \
  X(71, Lib_System_ShowStats) \
  X(72, Lib_System_GetFFMpegCompiler) \
  X(73, Lib_System_GetLibAVCVersion) \
  X(74, Lib_Filters_GetFilters) \
  X(75, Lib_Filters_GetFiltersCount) \
  X(76, Lib_Filters_GetFilterName) \
  X(77, Lib_Filters_HasPropertyPage) \
  X(78, Lib_Filters_ShowFilterProperty) \
  X(79, Lib_Filters_MultiProps_GetCount) \
  X(80, Lib_Filters_MultiProps_GetName) \
  X(81, Lib_Filters_MultiProps_SetStream) \
  X(82, Lib_DXVA_GetDescription)

/* ---- Addition beyond the 82 slots ------------------------------------------------------
 * Lib_Sound_GetDevice lists the audio outputs the library can play through, so the player
 * can offer them (its sound settings and the audio-device menu) and name one in
 * TAudioParams.OutDevice. It is not one of the 82 slots: the player looks it up on its own
 * and, when a library lacks it, lists no devices.
 *
 * index: 0-based position in the library's list; the first entry is the automatic choice
 * (the desktop's default output). field: KM_DEVICE_DESCRIPTION for the name shown to the user,
 * KM_DEVICE_ID for the library's own device name. Returns S_OK with the text, or
 * E_INVALIDARG with the variable set to NULL when index is outside the list (the list ends
 * there). TAudioParams.OutDevice may name a device by either text, letter case ignored;
 * any other name means the automatic choice. */
#define KM_DEVICE_DESCRIPTION 0
#define KM_DEVICE_ID 1
KM_RENDERER_API HRESULT Lib_Sound_GetDevice(int32_t index, int32_t field, char16_t **text);
typedef HRESULT (*PFN_Lib_Sound_GetDevice)(int32_t index, int32_t field, char16_t **text);
#define KM_RENDERER_DEVICE_ENTRY_NAME "Lib_Sound_GetDevice"

/* Lib_Video_GetOutputAvailable tells whether the library can draw through the renderer of
 * rendererCode (the codes of TRendererSetup.RendererCode), as the video outputs of the media
 * library it is built on decide. Also beyond the 82 slots, looked up on its own; a library
 * that lacks it says nothing about its renderers. Sets *available to 1 or 0; E_FAIL with 0
 * when the library cannot start. */
KM_RENDERER_API HRESULT Lib_Video_GetOutputAvailable(int32_t rendererCode, int32_t *available);
typedef HRESULT (*PFN_Lib_Video_GetOutputAvailable)(int32_t rendererCode, int32_t *available);
#define KM_RENDERER_OUTPUT_ENTRY_NAME "Lib_Video_GetOutputAvailable"

/* Lib_Video_GetRendererChoice names what a renderer code (TRendererSetup.RendererCode) makes
 * the library do, as the libmpv settings it applies ("libmpv: hwdec=vaapi-copy"), so that the
 * player's renderer choices show them. Like Lib_Sound_GetDevice it is not one of the 82 slots
 * and may be absent. Returns S_OK with the text, or E_INVALIDARG with the variable set to NULL
 * when rendererCode is outside 0..8. */
KM_RENDERER_API HRESULT Lib_Video_GetRendererChoice(int32_t rendererCode, char16_t **text);
typedef HRESULT (*PFN_Lib_Video_GetRendererChoice)(int32_t rendererCode, char16_t **text);
#define KM_RENDERER_CHOICE_ENTRY_NAME "Lib_Video_GetRendererChoice"
/* Lib_Codecs_GetDecoder lists the video and audio decoders the library can decode with (the
 * libavcodec decoders of the media library it is built on), so the player can offer them as
 * custom decoders. Beyond the 82 slots, looked up on its own; a library that lacks it offers
 * none. index: 0-based; field: KM_DECODER_NAME for the decoder's name, KM_DECODER_DESCRIPTION
 * for the text shown to the user. Returns S_OK with the text, or E_INVALIDARG with the
 * variable set to NULL when index is outside the list (the list ends there); E_FAIL when the
 * library cannot start. */
#define KM_DECODER_NAME 0
#define KM_DECODER_DESCRIPTION 1
KM_RENDERER_API HRESULT Lib_Codecs_GetDecoder(int32_t index, int32_t field, char16_t **text);
typedef HRESULT (*PFN_Lib_Codecs_GetDecoder)(int32_t index, int32_t field, char16_t **text);
#define KM_RENDERER_DECODER_ENTRY_NAME "Lib_Codecs_GetDecoder"
/* Lib_System_GetHeldFile names the file that a KM_NOTIFY_FILE_NOT_ANSWERING notice is about:
 * the file one of the engine's calls is held in (the media file, or a subtitle or sound file
 * given to it). Beyond the 82 slots, looked up on its own; without it the notice concerns the
 * media file. Returns S_OK with the path (cut at the buffer's length), or with the variable set
 * to NULL while no call is held in a file. */
KM_RENDERER_API HRESULT Lib_System_GetHeldFile(char16_t **text);
typedef HRESULT (*PFN_Lib_System_GetHeldFile)(char16_t **text);
#define KM_RENDERER_HELD_FILE_ENTRY_NAME "Lib_System_GetHeldFile"

/* Addition: how the calls the caller's thread makes from now on wait for the engine's answer:
 * not at all (0: what they ask for comes later, through what the engine reports), as the window's
 * (1, the default: the program's main thread waits a short while at most, any other thread as
 * long as the call needs), or as any other thread's (2: a program whose main thread is no window,
 * such as a test of the library). The player tells it with its window's calls, which do not wait
 * while the window is behind its input. */
KM_RENDERER_API HRESULT Lib_System_SetCallsWait(int32_t mayWait);
typedef HRESULT (*PFN_Lib_System_SetCallsWait)(int32_t mayWait);
#define KM_RENDERER_CALLS_WAIT_ENTRY_NAME "Lib_System_SetCallsWait"

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* KM_RENDERER_API_H */
