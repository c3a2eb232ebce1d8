/*
 * Builds a demo catalogue deterministically from a seed and writes it as an SQLite file.
 * builddemocatalogue creates the tracks and a kindless track row, fills every category from its
 * title list (the big category sized to reach a requested row total), lists one rhyme a second
 * time, spreads publication times over about three years, and then appends a few newer items.
 * writedatadb writes the category rows and the item rows, leaving out the newer items unless
 * asked, into a temporary .part file and renames it onto the target. Points number the items:
 * tracks from 101 and all other items from 1001, in the order they are built.
 */
#include "democatalogue.h"
#include "library/database.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <system_error>

namespace {

// 2012-06-01 09:00:00, the oldest publication time in the catalogue.
const qint64 epochjulianday = QDate(2012, 6, 1).toJulianDay();
// Stored times are seconds counted from 09:00 of the epoch day, so a time of 0 formats as
// "2012-06-01 09:00:00".
constexpr qint64 epochseconds = 9 * 3600;
// Publication times spread over about three years.
constexpr qint64 timespan = 3LL * 365 * 24 * 3600;

// The one category whose size follows the requested total; it also draws on the 12 x 12 = 144
// brand names.
constexpr int bigdir = 5;
constexpr int bigdefault = 230;
constexpr int firstpoint = 1001;
constexpr int firsttrackpoint = 101;

// When count is larger than the number of names, the names repeat with episode numbers.
struct titles
{
    int dir;
    int count; // items in the everyday catalogue
    std::initializer_list<const char *> names;
};

// Songs of the house brand are built from these two lists, the classics follow.
const char *const brandanimals[] = {"小熊", "小兔", "小鸭", "小猫", "小猪",   "小狗",
                                    "小鸡", "小象", "小猴", "小鹿", "小企鹅", "小松鼠"};
const char *const brandthings[] = {"去郊游", "爱洗澡", "学数数", "过生日", "种花花", "唱早安",
                                   "找妈妈", "交朋友", "放风筝", "逛公园", "坐火车", "去上学"};

const titles catalogtitles[] = {
    {5,
     bigdefault,
     {"小星星",         "上学歌", "小毛驴",         "泥娃娃",     "读书郎",       "春天在哪里",
      "让我们荡起双桨", "卖报歌", "捉泥鳅",         "小螺号",     "一分钱",       "粉刷匠",
      "洗手绢",         "小白船", "采蘑菇的小姑娘", "娃哈哈",     "蜗牛与黄鹂鸟", "小手拍拍",
      "我有一个好爸爸", "小鸭子", "小青蛙",         "劳动最光荣", "快乐的节日",   "好妈妈"}},
    {9,
     20,
     {"两只老虎",
      "小兔子乖乖",
      "找朋友",
      "拔萝卜",
      "小燕子",
      "数鸭子",
      "丢手绢",
      "世上只有妈妈好",
      "小老鼠上灯台",
      "排排坐",
      "拍手歌",
      "门前大桥下",
      "摇啊摇外婆桥",
      "小白兔白又白",
      "小板凳歪歪",
      "月亮婆婆",
      "虫虫飞",
      "大拇哥",
      "一二三四五上山打老虎",
      "小蜜蜂嗡嗡嗡"}},
    {10,
     32,
     {"Old MacDonald's Farm",
      "Twinkle Twinkle Little Star",
      "Baa Baa Black Sheep",
      "The Wheels on the Bus",
      "Row Row Row Your Boat",
      "If You're Happy and You Know It",
      "London Bridge Is Falling Down",
      "Mary Had a Little Lamb",
      "Five Little Monkeys",
      "Head Shoulders Knees and Toes",
      "Bingo",
      "The ABC Song",
      "Humpty Dumpty",
      "Hickory Dickory Dock",
      "Itsy Bitsy Spider",
      "Jingle Bells",
      "Ten Little Fingers",
      "Hot Cross Buns",
      "Rain Rain Go Away",
      "Are You Sleeping",
      "The Muffin Man",
      "Old King Cole",
      "Pat-a-Cake",
      "Hey Diddle Diddle",
      "Little Bo Peep",
      "Jack and Jill",
      "Skip to My Lou",
      "Five Little Ducks",
      "The Farmer in the Dell",
      "Rock-a-bye Baby",
      "Hush Little Baby",
      "The Bear Went Over the Mountain"}},
    {11, 28, {"葫芦娃",       "黑猫警长",   "大头儿子小头爸爸", "蓝精灵",         "舒克和贝塔",
              "小鲤鱼历险记", "聪明的一休", "邋遢大王",         "没头脑和不高兴", "阿凡提",
              "雪孩子",       "三个和尚",   "大闹天宫",         "哪吒闹海",       "海尔兄弟",
              "小龙人",       "天线宝宝",   "小猪唏哩呼噜",     "蓝猫淘气",       "小糊涂神",
              "哪吒传奇",     "围裙妈妈",   "宝莲灯",           "小贝流浪记",     "魔方大厦",
              "奇妙的画笔"}},
    {34,
     36,
     {"小跳蛙",     "我爱洗澡",   "健康歌",     "兔子舞",       "幸福拍手歌",   "虫儿飞",
      "种太阳",     "童年",       "小小少年",   "左手右手",     "亲亲猪猪宝贝", "甩葱歌",
      "喜刷刷",     "我是小海军", "彩虹的约定", "快乐的小青蛙", "水果歌",       "颜色歌",
      "数字歌",     "字母歌",     "宝贝宝贝",   "感恩的心",     "隐形的翅膀",   "最美的太阳",
      "小手拉大手", "加油鸭",     "小鸡哔哔",   "我的好妈妈",   "好大一个家",   "春天来了",
      "夏天的雷雨", "秋天的落叶", "冬天的雪花", "蜗牛慢慢爬",   "快乐宝贝",     "向前冲"}},
    {36, 24, {"三只熊",         "鲨鱼一家", "小企鹅",       "蝴蝶飞飞", "山兔子",
              "花园里的小蜜蜂", "我是小狗", "森林里的小鹿", "跳跳猴",   "雪人歌",
              "小兔跳跳",       "啾啾小鸟", "大象的鼻子",   "小猪佩佩", "青蛙合唱团",
              "妈妈的怀抱",     "饼干之歌", "刷牙歌",       "洗手歌",   "拍拍手",
              "向日葵",         "星星眨眼", "风车转转",     "晚安歌"}},
    {6,
     40,
     {"白雪公主",       "灰姑娘",      "小红帽",       "丑小鸭",         "海的女儿",
      "卖火柴的小女孩", "皇帝的新装",  "三只小猪",     "睡美人",         "青蛙王子",
      "拇指姑娘",       "野天鹅",      "豌豆公主",     "长发公主",       "阿里巴巴和四十大盗",
      "阿拉丁神灯",     "渔夫和金鱼",  "狼和七只小羊", "不来梅的音乐家", "穿靴子的猫",
      "杰克与豌豆",     "小锡兵",      "糖果屋",       "金鹅",           "老鼠嫁女",
      "神笔马良",       "九色鹿",      "田螺姑娘",     "小马过河",       "七色花",
      "木偶奇遇记",     "快乐王子",    "夜莺",         "牧鹅姑娘",       "大萝卜",
      "猴子捞月亮",     "小蝌蚪找妈妈"}},
    {7, 30, {"狐狸和乌鸦",         "龟兔赛跑",   "狼来了",       "乌鸦喝水",   "农夫与蛇",
             "蚂蚁和蝈蝈",         "狮子和老鼠", "北风和太阳",   "狐狸和葡萄", "小猫钓鱼",
             "城里老鼠和乡下老鼠", "驴子和盐",   "金斧头",       "三只蝴蝶",   "小羊和狼",
             "下金蛋的鹅",         "蚊子和狮子", "老鼠开会",     "小鹿照镜子", "骄傲的孔雀",
             "狐狸和仙鹤",         "公鸡和宝石", "会说话的鹦鹉", "蝙蝠的故事", "小松鼠分果子",
             "两只笨狗熊",         "小马和大马"}},
    {8, 36, {"月亮船",         "小熊的晚安",   "星星的被子",   "小兔子睡不着", "晚安月亮",
             "小猪的梦",       "云朵枕头",     "萤火虫找朋友", "小刺猬的秘密", "彩虹桥",
             "会飞的小鲸鱼",   "小河马的牙刷", "梦里的糖果屋", "月亮上的兔子", "小星星回家",
             "打呵欠的小狮子", "小海龟去旅行", "蒲公英的种子", "雪花的摇篮",   "夜空里的灯笼",
             "小熊猫数星星",   "大树妈妈",     "小雨点",       "风铃响叮当"}},
    {15, 26, {"守株待兔", "亡羊补牢", "掩耳盗铃",   "画蛇添足", "刻舟求剑", "拔苗助长", "狐假虎威",
              "叶公好龙", "自相矛盾", "井底之蛙",   "对牛弹琴", "杯弓蛇影", "画龙点睛", "滥竽充数",
              "愚公移山", "精卫填海", "铁杵成针",   "闻鸡起舞", "望梅止渴", "卧薪尝胆", "三顾茅庐",
              "草船借箭", "孔融让梨", "司马光砸缸", "凿壁偷光", "悬梁刺股"}},
    {12, 30, {"数字连连看", "七巧板拼图", "水果对对碰", "颜色配对",   "形状分类",
              "记忆翻牌",   "迷宫寻宝",   "小熊搭积木", "汉诺塔",     "数数小星星",
              "动物拼图",   "点点连线",   "比大小",     "找规律",     "小小收银员",
              "认识时钟",   "垃圾分类",   "交通标志",   "小猫钓鱼乐", "泡泡龙"}},
    {13, 24, {"公主换装", "小熊换新衣", "小厨师装扮", "海滩度假装", "冬季雪地装",
              "新年红装", "宠物狗装扮", "森林精灵",   "学校制服",   "生日派对装",
              "舞会礼服", "小护士装扮", "小警察装扮", "美人鱼装扮", "娃娃发型屋",
              "蛋糕装饰", "万圣节化妆", "宇航员装扮", "小农夫装扮", "芭蕾舞裙"}},
    {32,
     22,
     {"小猫填色", "恐龙填色", "汽车填色", "花朵填色", "蝴蝶填色", "大象填色", "城堡填色",
      "彩虹填色", "鱼儿填色", "火车填色", "小鸟填色", "房子填色", "小熊填色", "蔬菜填色",
      "水果填色", "太空填色"}},
    {33, 26, {"认识动物",  "认识水果", "拼音ABC",  "汉字宝宝", "看图识字",
              "数字1到10", "认识颜色", "认识身体", "认识蔬菜", "日月山川",
              "上中下",    "大小多少", "认识天气", "认识家人", "认识交通工具",
              "认识形状",  "人口手",   "水火木",   "天地人",   "认识方向"}},
    {35,
     20,
     {"森林找茬", "海底找茬", "农场找不同", "厨房找不同", "公园找茬", "卧室找不同", "动物园找茬",
      "超市找不同", "雪人找茬", "太空找茬", "城堡找不同", "沙滩找茬", "教室找不同", "游乐场找茬",
      "花园找不同"}},
    {232, 4, {"经典儿歌精选", "宝宝早教儿歌", "动物儿歌合集", "英文儿歌精选"}},
    {233, 5, {"摇篮曲精选", "钢琴小品", "胎教音乐", "快乐节奏", "自然之声"}},
    {234, 3, {"睡前故事集", "童话故事会", "寓言故事集"}},
};

// Thirty tracks; their points 101 to 130 are what album rows list.
const char *const tracktitles[] = {"小星星（钢琴版）",
                                   "摇篮曲",
                                   "两只老虎（儿歌）",
                                   "晚安宝贝",
                                   "小白船（八音盒）",
                                   "小燕子（童声）",
                                   "龟兔赛跑（故事）",
                                   "三只小猪（故事）",
                                   "丑小鸭（故事）",
                                   "春天在哪里（童声）",
                                   "雨滴钢琴曲",
                                   "森林早晨",
                                   "海浪摇篮",
                                   "月光曲（八音盒）",
                                   "快乐的小鼓",
                                   "拍手节奏",
                                   "数字歌（童声）",
                                   "字母歌（童声）",
                                   "小猫钓鱼（故事）",
                                   "狼来了（故事）",
                                   "小熊的晚安（故事）",
                                   "彩虹音乐盒",
                                   "风铃叮叮",
                                   "宝宝起床歌",
                                   "洗澡歌",
                                   "吃饭歌",
                                   "散步进行曲",
                                   "小鸟晨歌",
                                   "星空夜曲",
                                   "安睡小夜曲"};

// A track row without a kind; it sits with the tracks, where no page shows it,
// and shares words with real titles so that suggestions have something to skip.
const char *const nullkindtitle = "小星星（试听片段）";

struct newertitle
{
    int dir;
    const char *name;
};
const newertitle newertitles[] = {
    {5, "阳光叶新歌：早安太阳"}, {5, "阳光叶新歌：彩虹滑梯"}, {10, "Good Morning Song"},
    {8, "小云朵去旅行"},         {12, "星空连连看"},          {200, "新年快乐（童声）"},
};

// Games count levels, everything else counts episodes: a game's second round gets "（第2关）".
QString episodesuffix(itemkind kind, int episode)
{
    if (kind == itemkind::game)
        return QStringLiteral("（第%1关）").arg(episode);
    return QStringLiteral("（第%1集）").arg(episode);
}

// Names for `count` items of one category: the base titles in a seeded order,
// then again with episode numbers.
QStringList namesfor(const titles &t, itemkind kind, int count, QRandomGenerator &rng)
{
    // The big category gets all 144 animal and activity pairs before its own 24 titles, 168 names
    // in all.
    QStringList base;
    if (t.dir == bigdir) {
        for (const char *animal : brandanimals)
            for (const char *thing : brandthings)
                base << QString::fromUtf8(animal) + QString::fromUtf8(thing);
    }
    for (const char *name : t.names)
        base << QString::fromUtf8(name);
    std::shuffle(base.begin(), base.end(), rng);

    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        // After a full pass the names start again, numbered from the second episode. Category 12
        // has 20 names and 30 items, so items 21 to 30 repeat them with "（第2关）". Every shown list
        // has names, so the modulo never divides by zero.
        const QString &title = base.at(i % base.size());
        const int episode = i / base.size();
        names << (episode == 0 ? title : title + episodesuffix(kind, episode + 1));
    }
    return names;
}

// "YYYY-MM-DD HH:MM:SS", without a QString for the bulk insert.
void formattime(qint64 time, char out[20])
{
    // Writes exactly 19 characters with no terminator, so callers always pass length 19. The year
    // is written as two 2-digit fields. Time 90000 (a day plus an hour) gives "2012-06-02
    // 10:00:00".
    const qint64 total = epochseconds + time;
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(epochjulianday + total / 86400).getDate(&y, &m, &d);
    const int s = int(total % 86400);
    const int fields[] = {y / 100, y % 100, m, d, s / 3600, s / 60 % 60, s % 60};
    const char separators[] = {'\0', '\0', '-', '-', ' ', ':', ':'};
    char *p = out;
    for (int i = 0; i < 7; ++i) {
        if (separators[i])
            *p++ = separators[i];
        *p++ = char('0' + fields[i] / 10);
        *p++ = char('0' + fields[i] % 10);
    }
}

// A directory that no category lists is treated as a track folder.
itemkind kindof(int dir)
{
    for (const democategory &c : democategories())
        if (c.dir == dir)
            return c.kind;
    return itemkind::track;
}

} // namespace

// Each salt gives a different, well-mixed value from the same seed, so separate random streams can
// be taken from one catalogue seed.
quint64 mixseed(quint64 seed, quint64 salt)
{
    // splitmix64 finaliser
    quint64 z = seed + 0x9e3779b97f4a7c15ULL * (salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

QString demoitem::url() const
{
    if (cat == itemkind::album)
        return QStringLiteral("/album/%1/%2.html?idlist='%3'").arg(dir).arg(number).arg(albumids);
    if (ismp3())
        return QStringLiteral("/mp3/%1.mp3").arg(number);
    return QStringLiteral("/swf/%1/%2.swf").arg(filedir).arg(number);
}

QString demoitem::pic() const
{
    if (ismp3())
        return QStringLiteral(""); // empty text, not NULL
    return QStringLiteral("/pic/%1/%2.png").arg(filedir).arg(number);
}

QString demoitem::timetext() const
{
    char text[20];
    formattime(time, text);
    // Reads only the 19 characters formattime writes, because it leaves out[19] unset.
    return QString::fromLatin1(text, 19);
}

int democatalogue::count(int dir, bool withnewer) const
{
    return int(std::count_if(items.cbegin(), items.cend(), [&](const demoitem &i) {
        // The re-listed rhyme counts in the big category.
        return i.dir == dir && (withnewer || !i.newer);
    }));
}

const QList<democategory> &democategories()
{
    // Built once, on first call, and shared by kindof and every catalogue.
    static const QList<democategory> list = [] {
        struct row
        {
            int dir;
            itemkind kind;
            const char *key, *name;
        };
        using enum itemkind;
        const row rows[] = {
            {5, song, "sunnyleaf", "阳光叶儿歌"}, {9, song, "tongyao", "儿歌童谣"},
            {10, song, "yingwen", "英文儿歌"},    {11, song, "dongman", "动漫儿歌"},
            {34, song, "liuxin", "流行儿歌"},     {36, song, "hanguo", "韩国儿歌"},
            {6, story, "tonghua", "童话故事"},     {7, story, "yuyan", "寓言故事"},
            {8, story, "shuiqian", "睡前故事"},    {15, story, "chengyu", "成语故事"},
            {12, game, "yizhi", "益智游戏"},      {13, game, "huanzhuang", "换装游戏"},
            {32, game, "tianse", "填色游戏"},     {33, game, "shizi", "识字游戏"},
            {35, game, "zhaocha", "找茬游戏"},    {232, album, "daquan", "儿歌大全"},
            {233, album, "eryue", "儿童音乐"},     {234, album, "ershi", "儿童故事"},
        };
        QList<democategory> out;
        for (const row &r : rows)
            out.append({r.dir, r.kind, QString::fromLatin1(r.key), QString::fromUtf8(r.name)});
        return out;
    }();
    return list;
}

democatalogue builddemocatalogue(const catalogueoptions &options)
{
    // Salt 0 keeps this stream apart from other values derived from the same seed.
    QRandomGenerator rng(quint32(mixseed(options.seed, 0)));
    democatalogue out;
    out.categories = democategories();

    // Tracks first: albums need their points.
    const int trackcount = int(std::size(tracktitles));
    for (int i = 0; i < trackcount; ++i) {
        demoitem t;
        t.dir = t.filedir = demoitem::trackdir;
        t.cat = itemkind::track;
        t.number = i + 1;
        t.point = firsttrackpoint + i;
        t.name = QString::fromUtf8(tracktitles[i]);
        out.items.append(t);
    }
    {
        demoitem t;
        t.dir = t.filedir = demoitem::trackdir;
        t.cat = demoitem::nullkind;
        t.number = trackcount + 1;
        t.point = firsttrackpoint + trackcount;
        t.name = QString::fromUtf8(nullkindtitle);
        out.items.append(t);
    }

    // The tracks, the kindless row, and every category except the big one have fixed sizes. Their
    // 31 + 406 = 437 rows are taken from the requested total.
    qint64 othercount = out.items.size();
    for (const titles &t : catalogtitles)
        if (t.dir != bigdir)
            othercount += t.count;
    // The re-listed item also counts towards the big category.
    const int bigcount = options.items > 0
        ? int(std::clamp<qint64>(options.items - othercount, 20, 50'000'000))
        : bigdefault;

    // With items = 1000 the big category gets 563 rows (562 generated plus the re-listed one), so
    // the catalogue without the newer items has exactly 1000 rows. The clamp keeps it between 20
    // and fifty million.
    out.items.reserve(othercount + bigcount + qsizetype(std::size(newertitles)));
    int point = firstpoint;
    // File numbers restart at 1 in each folder, while points keep counting across all categories
    // in table order.
    QHash<int, int> lastnumber; // file numbers count from 1 in each folder
    for (const titles &t : catalogtitles) {
        const itemkind kind = kindof(t.dir);
        const int count = t.dir == bigdir ? bigcount - 1 : t.count;
        const QStringList names = namesfor(t, kind, count, rng);
        for (int i = 0; i < count; ++i) {
            demoitem item;
            item.dir = item.filedir = t.dir;
            item.cat = kind;
            item.number = ++lastnumber[t.dir];
            item.point = point++;
            item.name = names.at(i);
            if (kind == itemkind::album) {
                QList<int> picks;
                for (int k = 0; k < trackcount; ++k)
                    picks << firsttrackpoint + k;
                std::shuffle(picks.begin(), picks.end(), rng);
                // Each album takes 4 to 8 different tracks, in shuffled order.
                picks.resize(4 + rng.bounded(5));
                QStringList ids;
                for (int p : picks)
                    ids << QString::number(p);
                item.albumids = ids.join(u',');
            }
            out.items.append(item);
        }
    }

    // One children's rhyme is also listed among the house songs, same files.
    {
        // The list of category 9 has exactly its 20 names, so this title appears there once and
        // without a suffix. The copy keeps its number and file folder, so it points at the same
        // files; only its dir and point are new.
        const auto source
            = std::find_if(out.items.cbegin(), out.items.cend(), [](const demoitem &i) {
                  return i.dir == 9 && i.name == QString::fromUtf8("两只老虎");
              });
        demoitem again = *source;
        again.dir = bigdir;
        again.point = point++;
        again.relisted = true;
        out.items.append(again);
    }

    // Publication times: every row its own second, categories interleaved.
    {
        QList<qsizetype> order(out.items.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        // Each step is 1 to 2 x meangap seconds, so every time is distinct and rising, and the
        // last one lands near timespan. For 1000 rows meangap is 94608 s, a little over a day.
        // Shuffling the order mixes the categories along the timeline.
        const qint64 meangap = std::max<qint64>(1, timespan / std::max<qsizetype>(1, order.size()));
        qint64 now = 0;
        for (qsizetype index : order) {
            now += 1 + qint64(rng.bounded(quint64(2 * meangap)));
            out.items[index].time = now;
        }

        for (const newertitle &n : newertitles) {
            demoitem item;
            item.dir = item.filedir = n.dir;
            item.cat = kindof(n.dir);
            item.name = QString::fromUtf8(n.name);
            item.newer = true;
            // A newer track gets the file number and point that follow the kindless row;
            // lastnumber does not count tracks.
            if (n.dir == demoitem::trackdir) {
                item.number = trackcount + 2;
                item.point = firsttrackpoint + trackcount + 1;
            } else {
                item.number = ++lastnumber[n.dir];
                item.point = point++;
            }
            // Each newer item comes 1 to 25 hours after the previous time, so all newer items are
            // later than every catalogue row.
            now += 3600 + qint64(rng.bounded(quint64(86400)));
            item.time = now;
            out.items.append(item);
        }
    }
    return out;
}

namespace {

// A million rows through QSqlQuery spend most of their time in the Qt layer;
// the library's own prepared statement is many times faster.
QString insertnative(sqlite3 *db, const democatalogue &catalogue, bool withnewer)
{
    sqlite3_stmt *statement = nullptr;
    // The eighth column, path, is always the empty string.
    if (sqlite3_prepare_v2(db, "INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?, '')", -1, &statement,
                           nullptr)
        != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString failure;
    // Reused for every row. SQLITE_STATIC asks SQLite not to copy, so each buffer must stay
    // unchanged until sqlite3_step; name and longurl live until the end of the loop body.
    char time[20], url[64], pic[64];
    for (const demoitem &item : catalogue.items) {
        if (item.newer && !withnewer)
            continue;
        const QByteArray name = item.name.toUtf8();
        QByteArray longurl;
        formattime(item.time, time);
        int urllength = 0, piclength = 0;
        // Album urls can be longer than the 64-byte buffer, so they go through a QByteArray.
        if (item.cat == itemkind::album) {
            longurl = item.url().toUtf8();
        } else if (item.ismp3()) {
            urllength = std::snprintf(url, sizeof url, "/mp3/%d.mp3", item.number);
        } else {
            urllength = std::snprintf(url, sizeof url, "/swf/%d/%d.swf", item.filedir, item.number);
        }
        // MP3 rows keep piclength 0 and bind an empty text rather than NULL.
        if (!item.ismp3())
            piclength = std::snprintf(pic, sizeof pic, "/pic/%d/%d.png", item.filedir, item.number);

        sqlite3_bind_int(statement, 1, item.dir);
        if (item.cat == demoitem::nullkind)
            sqlite3_bind_null(statement, 2);
        else
            sqlite3_bind_int(statement, 2, storedkind(item.cat));
        sqlite3_bind_text(statement, 3, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int(statement, 4, item.point);
        sqlite3_bind_text(statement, 5, time, 19, SQLITE_STATIC);
        if (longurl.isNull())
            sqlite3_bind_text(statement, 6, url, urllength, SQLITE_STATIC);
        else
            sqlite3_bind_text(statement, 6, longurl.constData(), int(longurl.size()),
                              SQLITE_STATIC);
        sqlite3_bind_text(statement, 7, pic, piclength, SQLITE_STATIC);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            failure = QString::fromUtf8(sqlite3_errmsg(db));
            break;
        }
        // Only resets the statement; every parameter is bound again on the next row.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return failure;
}

} // namespace

bool writedatadb(const QString &path, const democatalogue &catalogue, bool withnewer,
                 QString *error)
{
    const QString temporary = path + QStringLiteral(".part");
    // Removes a stale .part left by an earlier failed run, so the tables are created in a new
    // file.
    QFile::remove(temporary);
    // The connection name includes the path, so writes to different files use different
    // connections.
    const QString connection = QStringLiteral("gencontent-") + path;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temporary);
        // Returns false so each step can stop the inner lambda with return fail(...).
        auto fail = [&](const QString &what, const QSqlError &e) {
            if (error)
                *error = QStringLiteral("%1: %2 (%3)").arg(temporary, what, e.text());
            return false;
        };
        ok = [&] {
            if (!db.open())
                return fail(QStringLiteral("cannot create"), db.lastError());
            QSqlQuery q(db);
            // A throw-away file until the rename: no journal, no syncs.
            for (const char *statement : {
                     "PRAGMA journal_mode = OFF",
                     "PRAGMA synchronous = OFF",
                     "PRAGMA cache_size = -65536",
                     "CREATE TABLE directory (dir integer, cat integer, name text, head text)",
                     "CREATE TABLE data (dir integer, cat integer, name text, point integer, "
                     "time text, url text, pic text, path text)",
                 }) {
                if (!q.exec(QString::fromLatin1(statement)))
                    return fail(QString::fromLatin1(statement), q.lastError());
            }
            if (!db.transaction())
                return fail(QStringLiteral("begin"), db.lastError());
            if (!q.prepare(QStringLiteral("INSERT INTO directory VALUES (?, ?, ?, ?)")))
                return fail(QStringLiteral("prepare directory"), q.lastError());
            for (const democategory &c : catalogue.categories) {
                q.bindValue(0, c.dir);
                q.bindValue(1, storedkind(c.kind));
                q.bindValue(2, c.name);
                q.bindValue(3, c.pagekey());
                if (!q.exec())
                    return fail(QStringLiteral("insert directory"), q.lastError());
            }
            // When samelibraryhandle gives a native handle, the data rows go through insertnative;
            // otherwise they go through QSqlQuery with the same values.
            if (sqlite3 *handle = database::samelibraryhandle(db)) {
                const QString failure = insertnative(handle, catalogue, withnewer);
                if (!failure.isEmpty())
                    return fail(QStringLiteral("insert data"), QSqlError(failure));
            } else {
                if (!q.prepare(QStringLiteral("INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?, '')")))
                    return fail(QStringLiteral("prepare data"), q.lastError());
                const QVariant nullkind; // binds as NULL
                for (const demoitem &item : catalogue.items) {
                    if (item.newer && !withnewer)
                        continue;
                    q.bindValue(0, item.dir);
                    q.bindValue(1, item.cat == demoitem::nullkind ? nullkind : QVariant(storedkind(item.cat)));
                    q.bindValue(2, item.name);
                    q.bindValue(3, item.point);
                    q.bindValue(4, item.timetext());
                    q.bindValue(5, item.url());
                    q.bindValue(6, item.pic());
                    if (!q.exec())
                        return fail(QStringLiteral("insert data"), q.lastError());
                }
            }
            // The indexes are built after the rows are committed, so each is built once over the
            // full table rather than updated on every insert.
            if (!db.commit())
                return fail(QStringLiteral("commit"), db.lastError());
            // The client only reads: category pages by dir and time, look-ups by
            // url, album tracks by point, album names by pic.
            for (const char *statement : {
                     "CREATE INDEX data_dir_time ON data (dir, time)",
                     "CREATE INDEX data_url ON data (url)",
                     "CREATE INDEX data_point ON data (point)",
                     "CREATE INDEX data_pic ON data (pic)",
                 }) {
                if (!q.exec(QString::fromLatin1(statement)))
                    return fail(QString::fromLatin1(statement), q.lastError());
            }
            return true;
        }();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // On any failure the half-written file is removed and path is left as it was.
    if (!ok) {
        QFile::remove(temporary);
        return false;
    }
    std::error_code ec;
    // The file appears at path only once it is complete, replacing any earlier one.
    std::filesystem::rename(temporary.toStdString(), path.toStdString(), ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("%1: cannot rename into place (%2)")
                         .arg(path, QString::fromStdString(ec.message()));
        QFile::remove(temporary);
        return false;
    }
    return true;
}
